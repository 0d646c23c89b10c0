#include "platform/core/UserDefaults.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/AwaitTask.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/SwaySession.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <optional>

namespace {

const QByteArray testKey = QByteArrayLiteral("sk-or-e2e-sway-key-0123456789");

void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

QString shotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
    return QStringLiteral(TAVRIN_E2E_SCREENSHOTS "/sway-") + name + QStringLiteral(".png");
}

// One sway, one Tavrin on its XWayland and the user's keyboard for every test here: a sway
// start is a few seconds of CI time.
struct Desktop
{
    QTemporaryDir root;
    SwaySession sway;
    FakeAIService service;
    QTemporaryDir keyboardFolder;
    std::unique_ptr<WaylandDesktopBackend> keyboard;
    TavrinProcess app;
    QProcessEnvironment qtField;
    QProcessEnvironment gtkField;

    bool type(const QString &text)
    {
        for (const QChar c : text) {
            const quint32 keysym = c == QLatin1Char(' ') ? XKB_KEY_space : c.toLatin1();
            if (!press({keysym, 0})) {
                return false;
            }
        }
        return true;
    }
    bool press(KeyChord chord)
    {
        const std::optional<KeySendResult> sent = awaitTask(keyboard->sendKeyChord(chord));
        return sent && sent->sent;
    }
    // What a Wayland client reads as the selection, through data-control.
    std::optional<QByteArray> paste(const QString &type, bool primary = false) const
    {
        QStringList args {QStringLiteral("--no-newline"), QStringLiteral("--type"), type};
        if (primary) {
            args << QStringLiteral("--primary");
        }
        QProcess process;
        process.setProcessEnvironment(sway.clientEnvironment());
        process.start(QStringLiteral("wl-paste"), args);
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }
    bool copy(const QString &text, bool primary = false) const
    {
        QStringList args;
        if (primary) {
            args << QStringLiteral("--primary");
        }
        args << text;
        QProcess process;
        process.setProcessEnvironment(sway.clientEnvironment());
        process.start(QStringLiteral("wl-copy"), args);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }
};

Desktop *desktop = nullptr;
QString desktopFailure;

class OnSway : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("wl-paste")).isEmpty()) {
            desktopFailure = QStringLiteral("secret-tool and wl-clipboard are needed");
            return;
        }
        auto made = std::make_unique<Desktop>();
        if (!made->sway.start(&desktopFailure)) {
            return;
        }
        if (!SecretTool::store(QStringLiteral("com.zundra.ai"),
                QStringLiteral("openrouter-api-key"), testKey, QStringLiteral("Tavrin AI e2e"))
            || !made->service.start()) {
            desktopFailure = QStringLiteral("no key in the keyring or no fake AI service");
            return;
        }
        made->service.setDefault("/chat/completions",
            FakeAIService::Answer::json(200, FakeAIService::chatReply(QStringLiteral("the text"))));
        WaylandDesktopBackend::Options options
            = unreachableWayland(made->keyboardFolder, QStringLiteral("sway"));
        options.waylandSocket = made->sway.waylandSocket();
        options.installCapture = false;
        made->keyboard = std::make_unique<WaylandDesktopBackend>(options);
        if (!waitUntil([&] { return made->keyboard->probed(); }, 10000)
            || !made->keyboard->canSynthesizeKeys()) {
            desktopFailure = QStringLiteral("the user's virtual keyboard was not bound");
            return;
        }
        {
            UserDefaults settings(
                made->root.filePath(QStringLiteral("config/Zundra/settings.json")));
            settings.set(QStringLiteral("onboardingCompleted"), true);
            settings.set(QStringLiteral("textSnippets"),
                QJsonArray {QJsonObject {
                    {QStringLiteral("id"), QStringLiteral("6F1C2A4E-8B1D-4C11-9E0A-2B7D5C3E9F10")},
                    {QStringLiteral("name"), QStringLiteral("wayland greeting")},
                    {QStringLiteral("voiceTrigger"), QStringLiteral("greeting")},
                    {QStringLiteral("expansionText"), QStringLiteral("Kind regards from sway")},
                    {QStringLiteral("isEnabled"), true},
                }});
            settings.sync();
        }
        const QProcessEnvironment session = made->sway.clientEnvironment(QProcessEnvironment());
        for (const QString &name : session.keys()) {
            made->app.extraEnvironment.insert(name, session.value(name));
        }
        if (!made->app.start(made->root.path(), made->service.baseURL())
            || !made->app.waitFor("virtual keyboard in use", 10000)
            || !made->app.waitFor("[ApplicationIndexer] Indexed", 30000)) {
            desktopFailure = QStringLiteral("Tavrin did not come up on sway:\n")
                + QString::fromUtf8(made->app.output);
            return;
        }
        made->qtField = made->sway.clientEnvironment();
        made->qtField.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        made->qtField.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        made->gtkField = made->sway.clientEnvironment();
        made->gtkField.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        desktop = made.release();
    }

    static void TearDownTestSuite()
    {
        if (desktop) {
            desktop->app.quit();
        }
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override
    {
        if (!desktop) {
            if (!inPrivateSession() && !desktopFailure.isEmpty()) {
                GTEST_SKIP() << desktopFailure.toStdString();
            }
            FAIL() << desktopFailure.toStdString();
        }
    }

    // A Wayland-native field of the toolkit, started and focused by sway.
    std::unique_ptr<TextFieldProcess> field(bool gtk)
    {
        auto made = gtk ? std::make_unique<TextFieldProcess>(
                        QStringLiteral(TAVRIN_GTK_ENTRY), QStringList {}, desktop->gtkField)
                        : std::make_unique<TextFieldProcess>(
                            QStringLiteral(TAVRIN_TEXT_FIELD), QStringList {}, desktop->qtField);
        if (!made->start()) {
            return nullptr;
        }
        if (!waitUntil(
                [&] { return desktop->sway.focusedProcessId() == made->processId(); }, 10000)) {
            return nullptr;
        }
        return made;
    }
};

// The omnibar, opened by its command-line action over a Wayland-native field, pastes the chosen
// snippet into that field through the virtual keyboard and gives the clipboard back.
TEST_F(OnSway, ASnippetChosenInTheOmnibarIsPastedIntoTheFocusedWaylandField)
{
    Desktop &d = *desktop;
    const std::unique_ptr<TextFieldProcess> target = field(false);
    ASSERT_TRUE(target);
    ASSERT_TRUE(d.copy(QStringLiteral("the user's clipboard")));
    ASSERT_TRUE(d.app.launchAgain({QStringLiteral("--show-omnibar")}));
    ASSERT_TRUE(d.app.waitFor("Window shown", 10000)) << d.app.output.toStdString();
    ASSERT_TRUE(waitUntil([&] { return d.sway.focusedProcessId() == d.app.pid(); }, 10000))
        << "the omnibar takes the keyboard";
    ASSERT_TRUE(d.type(QStringLiteral("wayland greeting")));
    settle(300);
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("omnibar-snippet"))));
    ASSERT_TRUE(d.press({XKB_KEY_Return, 0}));
    ASSERT_TRUE(target->waitForText(QStringLiteral("Kind regards from sway"), 15000))
        << target->text().toStdString() << "\n"
        << d.app.output.toStdString();
    EXPECT_EQ(d.sway.focusedProcessId(), target->processId()) << "the field kept the focus";
    ASSERT_TRUE(d.app.waitFor("Restored 1 clipboard item(s)", 10000)) << d.app.output.toStdString();
    EXPECT_EQ(d.paste(QStringLiteral("text/plain")), QByteArray("the user's clipboard"));
    EXPECT_TRUE(d.sway.screenshot(shotPath(QStringLiteral("snippet-pasted"))));
}

} // namespace
