// Runs against the real gnome-keyring of the private desktop session (scripts/desktop-session).
#include "platform/secrets/Keychain.h"

#include "platform/core/Log.h"
#include "tests/support/lib/SessionFacility.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

// An exitCode of -1 covers a tool that did not start, ran past the time limit or crashed, so
// checks for 0 or 1 fail in those cases. In the first two, out is empty as well.
struct ToolResult
{
    int exitCode = -1;
    QString out;
};

// Runs a tool to its end, feeding it input on standard input. Only standard output comes back;
// what the tool writes to standard error is not part of the result.
ToolResult runTool(const QString &program, const QStringList &arguments,
    const QByteArray &input = {},
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    process.write(input);
    // Qt closes the channel once the pending bytes are written. Without this, a tool that reads
    // standard input to its end, as secret-tool store does, would wait until the limit.
    process.closeWriteChannel();
    // The tool may need this thread's event loop (a D-Bus peer served here), so wait by spinning
    // it.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so when the function returns early the pending shot
    // goes with it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // A quick tool may already have finished and emitted its signal. Entering the loop then would
    // sit out the full 30 s, as nothing else quits it.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput())};
}

QString uniqueService()
{
    // A fresh UUID for each call keeps items of other tests, or ones left behind by an aborted
    // run, from matching.
    return QStringLiteral("com.zundra.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Items matching service and account in every collection, as the keyring itself lists them.
int itemCount(const QString &service, const QString &account)
{
    const ToolResult result = runTool(QStringLiteral("secret-tool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"), service,
            QStringLiteral("account"), account});
    // secret-tool heads each item with its path in brackets, so the lines starting with "[/" are
    // counted and the attribute lines below them are not. A failed run has no such line and counts
    // as 0.
    return int(result.out.split(QLatin1Char('\n'))
                   .filter(QRegularExpression(QStringLiteral("^\\[/")))
                   .size());
}

QStringList filesContaining(const QStringList &roots, const QByteArray &needle)
{
    // Hidden files are searched too, and linked directories are not followed, so a link cannot
    // lead the walk in circles. Files of 4 MiB or more and files that cannot be opened are passed
    // over, so an empty result speaks only for the rest.
    QStringList found;
    for (const QString &root : roots) {
        // An unset environment variable arrives here as an empty root, which names no folder to
        // search.
        if (root.isEmpty()) {
            continue;
        }
        QDirIterator it(
            root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.size() < 4 * 1024 * 1024 && file.open(QIODevice::ReadOnly)
                && file.readAll().contains(needle)) {
                found << file.fileName();
            }
        }
    }
    return found;
}

// Gives each test its own service names and removes the items registered in created afterwards,
// whether the test passed or stopped at a failed assertion.
class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TAVRIN_SESSION")) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private keyring of scripts/desktop-session";
        }
    }
    void TearDown() override
    {
        // A test may have removed its item already. That is fine, because removing a missing item
        // does not throw, which the round trip test checks.
        for (const auto &[service, account] : created) {
            Keychain::remove(service, account);
        }
    }
    QString service(const QString &account)
    {
        const QString name = uniqueService();
        // The pair is noted before the test writes anything, so an item is cleaned up even if the
        // test ends right after storing it.
        created.emplace_back(name, account);
        return name;
    }
    std::vector<std::pair<QString, QString>> created;
};

TEST_F(KeychainTest, RoundTripReplacesInPlaceAndRemoves)
{
    const QString account = QStringLiteral("api-key");
    const QString s = service(account);
    EXPECT_EQ(Keychain::read(s, account), std::nullopt);

    Keychain::write(s, account, QStringLiteral("first"));
    EXPECT_EQ(Keychain::read(s, account), QStringLiteral("first"));
    Keychain::write(s, account, QStringLiteral("second"));
    EXPECT_EQ(Keychain::read(s, account), QStringLiteral("second"));
    // Reading "second" alone would not prove the replacement: a second item beside the first could
    // give the same answer, but would count as 2.
    EXPECT_EQ(itemCount(s, account), 1);
    // Another account of the same service is another item.
    EXPECT_EQ(Keychain::read(s, QStringLiteral("other")), std::nullopt);

    Keychain::remove(s, account);
    EXPECT_EQ(Keychain::read(s, account), std::nullopt);
    EXPECT_EQ(itemCount(s, account), 0);
    EXPECT_NO_THROW(Keychain::remove(s, account));
}

TEST_F(KeychainTest, SecretToolSeesTheAppsItemAndTheAppSeesSecretTools)
{
    // The app's own names instead of made-up ones, since the label expected below spells them out.
    // The pair is therefore added to created by hand, as service() would invent a name.
    const QString s = QStringLiteral("com.zundra.ai");
    const QString account = QStringLiteral("openrouter-api-key");
    created.emplace_back(s, account);
    // The random part makes this key differ from one an earlier run may have left, so the lookup
    // can only match what was just written.
    const QString key = QStringLiteral("sk-or-v1-") + QUuid::createUuid().toString(QUuid::Id128);
    Keychain::write(s, account, key);

    const QStringList lookup {
        QStringLiteral("lookup"), QStringLiteral("service"), s, QStringLiteral("account"), account};
    const ToolResult seen = runTool(QStringLiteral("secret-tool"), lookup);
    EXPECT_EQ(seen.exitCode, 0);
    // Compared without trimming: secret-tool ends the secret with a line break only when it writes
    // to a terminal, and here it writes to a pipe.
    EXPECT_EQ(seen.out, key);
    const ToolResult listed = runTool(QStringLiteral("secret-tool"),
        {QStringLiteral("search"), QStringLiteral("service"), s, QStringLiteral("account"),
            account});
    // The listing holds the key itself, so a failure prints just its length.
    EXPECT_TRUE(
        listed.out.contains(QStringLiteral("label = Tavrin: com.zundra.ai (openrouter-api-key)")))
        << listed.out.size();

    // An item stored by another tool under the same attributes is found too (no schema match).
    const QString other = uniqueService();
    created.emplace_back(other, account);
    ASSERT_EQ(runTool(QStringLiteral("secret-tool"),
                  {QStringLiteral("store"), QStringLiteral("--label=elsewhere"),
                      QStringLiteral("service"), other, QStringLiteral("account"), account},
                  "from secret-tool")
                  .exitCode,
        0);
    EXPECT_EQ(Keychain::read(other, account), QStringLiteral("from secret-tool"));
    // Written over by the app, that item goes: left beside ours, a lookup could answer with it.
    Keychain::write(other, account, QStringLiteral("from the app"));
    EXPECT_EQ(itemCount(other, account), 1);
    EXPECT_EQ(Keychain::read(other, account), QStringLiteral("from the app"));
    EXPECT_EQ(runTool(QStringLiteral("secret-tool"),
                  {QStringLiteral("lookup"), QStringLiteral("service"), other,
                      QStringLiteral("account"), account})
                  .out,
        QStringLiteral("from the app"));

    Keychain::remove(s, account);
    // The same arguments gave exit code 0 above, so the change comes from the removal; lookup
    // reports no match through its exit code.
    EXPECT_NE(runTool(QStringLiteral("secret-tool"), lookup).exitCode, 0);
}

TEST_F(KeychainTest, ValuesComeBackUnchanged)
{
    const struct
    {
        const char *name;
        QString value;
    } cases[] = {
        {"unicode", QStringLiteral("Schlüssel ключ 鍵 🔑")},
        {"only spaces", QStringLiteral("   ")},
        {"empty", QString()},
        {"line breaks and quotes", QStringLiteral("a\nb\r\n\"c\" 'd'\t")},
        {"long", QString(5000, QLatin1Char('k'))},
    };
    const QString account = QStringLiteral("value");
    const QString s = service(account);
    // The five values go into one item in turn, so each pass also overwrites the value before it,
    // and the count after the loop must still be 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Keychain::write(s, account, c.value);
        const std::optional<QString> back = Keychain::read(s, account);
        // Matters most for the empty value: it has to come back as a present, empty string, since
        // nullopt means that there is no item. The null QString of that case compares equal to an
        // empty one.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.value);
    }
    EXPECT_EQ(itemCount(s, account), 1);
}

TEST_F(KeychainTest, BytesThatAreNotUtf8AreInvalidData)
{
    const QString account = QStringLiteral("binary");
    const QString s = service(account);
    const QByteArray serviceBytes = s.toUtf8();
    // Stored under a schema of another program, with the same two attributes.
    static const SecretSchema foreign = {"org.example.Binary", SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The length is passed explicitly as 3. The byte 0xFF occurs nowhere in valid UTF-8, so these
    // bytes have no reading as text.
    SecretValue *value = secret_value_new("\xff\xfe\x80", 3, "application/octet-stream");
    GError *error = nullptr;
    // The attributes are name and value pairs closed by a nullptr. They must spell the same
    // service and account as the read below, or it would find no item and return nullopt instead
    // of throwing.
    ASSERT_TRUE(secret_password_store_binary_sync(&foreign, SECRET_COLLECTION_DEFAULT, "binary",
        value, nullptr, &error, "service", serviceBytes.constData(), "account", "binary", nullptr))
        << (error ? error->message : "");
    secret_value_unref(value);

    // In place before the read, so that the log line written on the failure is caught.
    Log::Capture log;
    try {
        Keychain::read(s, account);
        FAIL() << "read did not throw";
    } catch (const KeychainError &e) {
        EXPECT_EQ(e.kind(), KeychainError::Kind::InvalidData);
        EXPECT_TRUE(e.message().contains(QStringLiteral("does not hold UTF-8 text")));
    }
    EXPECT_TRUE(log.contains(QStringLiteral(", 3 bytes")));
}

TEST_F(KeychainTest, TextWithoutAUtf8FormIsRejectedAndNothingStored)
{
    const QString account = QStringLiteral("surrogate");
    const QString s = service(account);
    // 0xD800 is the first half of a surrogate pair and has no second half here. UTF-8 cannot
    // express it, and a conversion that replaced it would store a different text from the one
    // given.
    const QString lone = QStringLiteral("key") + QChar(0xD800);
    try {
        Keychain::write(s, account, lone);
        FAIL() << "write did not throw";
    } catch (const KeychainError &e) {
        EXPECT_EQ(e.kind(), KeychainError::Kind::InvalidData);
    }
    EXPECT_EQ(itemCount(s, account), 0);
}

// libsecret keeps the first session bus of a process, so these cases run the calls in a probe
// process pointed at another bus.
class KeychainWithoutKeyringTest : public KeychainTest
{
protected:
    // Only the bus address changes. The probe keeps HOME and the other folders of the session, so
    // the search for leaked secrets looks where the probe would write.
    QProcessEnvironment onBus(const QString &address) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return environment;
    }
    // A session bus of our own that can activate nothing, so no keyring can appear on it.
    QString startBareBus()
    {
        const QString config = busDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:path=%1/bus</listen>"
            "<policy context=\"default\"><allow send_destination=\"*\"/><allow "
            "receive_sender=\"*\"/><allow own=\"*\"/>"
            "</policy></busconfig>\n")
                       .arg(busDir.path())
                       .toUtf8());
        file.close();
        // Kept in the foreground, the daemon stays our child and TearDown can end it. It prints
        // its address on descriptor 1, its standard output, which is read below.
        bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        EXPECT_TRUE(bus.waitForStarted());
        // Waits for a complete line, at most 5 s for each new piece of output. If the daemon exits
        // or stays silent, the line read is empty, which the callers assert against.
        while (!bus.canReadLine() && bus.waitForReadyRead(5000)) { }
        return QString::fromUtf8(bus.readLine()).trimmed();
    }
    void TearDown() override
    {
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished();
        }
        KeychainTest::TearDown();
    }
    QString probe = QStringLiteral(KEYCHAIN_PROBE);
    // Declared before the process, so destroyed after it: the folder with the socket and the
    // configuration outlives the daemon.
    QTemporaryDir busDir;
    QProcess bus;
};

TEST_F(KeychainWithoutKeyringTest, EveryCallFailsWithNoKeyringAndNothingIsWrittenInClear)
{
    const QString secret = QStringLiteral("sk-or-v1-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString account = QStringLiteral("openrouter-api-key");
    // Not registered through service(), since no item should come into being; the read from the
    // real keyring at the end checks that.
    const QString s = uniqueService();
    const QString bare = startBareBus();
    ASSERT_FALSE(bare.isEmpty());
    const struct
    {
        const char *name;
        QString address;
    } buses[] = {
        {"bus without a Secret Service", bare},
        {"unreachable bus",
            QStringLiteral("unix:path=") + busDir.filePath(QStringLiteral("nobody-listens"))},
    };
    for (const auto &b : buses) {
        SCOPED_TRACE(b.name);
        for (const char *operation : {"write", "read", "remove"}) {
            SCOPED_TRACE(operation);
            // The secret goes to the probe on standard input and not as an argument. Read and
            // remove get empty input.
            const ToolResult result = runTool(probe, {QString::fromLatin1(operation), s, account},
                QByteArray(operation) == "write" ? secret.toUtf8() : QByteArray(),
                onBus(b.address));
            // The probe reports a Keychain error with 1. A crash or a hang would show as -1, so
            // neither passes for a clean failure.
            EXPECT_EQ(result.exitCode, 1) << qPrintable(result.out);
            EXPECT_TRUE(
                result.out.contains(QStringLiteral("error NoKeyring: No keyring is available")))
                << qPrintable(result.out);
            // The failure is logged with the item's name, never with the secret.
            EXPECT_TRUE(result.out.contains(
                QStringLiteral("Keyring %1 of %2 (%3) failed").arg(operation, s, account)))
                << qPrintable(result.out);
            EXPECT_FALSE(result.out.contains(secret));
        }
    }
    EXPECT_EQ(Keychain::read(s, account), std::nullopt) << "the real keyring got the item";
    const QStringList leaks
        = filesContaining({qEnvironmentVariable("HOME"), qEnvironmentVariable("TAVRIN_ROOT"),
                              qEnvironmentVariable("XDG_RUNTIME_DIR")},
            secret.toUtf8());
    EXPECT_TRUE(leaks.isEmpty()) << qPrintable(leaks.join(QLatin1Char(' ')));
}

// A Secret Service that takes every call and never answers.
class SilentService : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    // True tells Qt that the message was handled, so it sends no reply of its own. With false the
    // caller would get an error at once and would not run into its timeout.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

TEST_F(KeychainWithoutKeyringTest, AKeyringThatNeverAnswersTimesOut)
{
    const QString address = startBareBus();
    ASSERT_FALSE(address.isEmpty());
    QDBusConnection connection
        = QDBusConnection::connectToBus(address, QStringLiteral("silent-keyring"));
    ASSERT_TRUE(connection.isConnected());
    SilentService silent;
    // With SubPath, calls to paths below "/" arrive at this object too, whichever path the client
    // addresses.
    ASSERT_TRUE(
        connection.registerVirtualObject(QStringLiteral("/"), &silent, QDBusConnection::SubPath));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.secrets")));

    // The last argument is the probe's timeout in milliseconds: 300 becomes the "0.3 s" expected
    // below. It is far below the 30 s of runTool, so the probe gives up by itself.
    const ToolResult result = runTool(probe,
        {QStringLiteral("read"), uniqueService(), QStringLiteral("a"), QStringLiteral("300")}, {},
        onBus(address));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        result.out.contains(QStringLiteral("error Other: The keyring did not answer within 0.3 s")))
        << qPrintable(result.out);
    // The silent object lives on the stack, so the connection has to let go of it before the test
    // returns.
    connection.unregisterObject(QStringLiteral("/"));
    QDBusConnection::disconnectFromBus(QStringLiteral("silent-keyring"));
}

} // namespace
