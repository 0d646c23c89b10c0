#include "app/shell/SingleInstance.h"

#include "app/shell/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

TEST(SingleInstanceClaim, OfStartsAtTheSameMomentExactlyOneWins)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 6; ++i) {
            starts.push_back(std::make_unique<QProcess>());
        }
        for (const auto &start : starts) {
            start->start(QStringLiteral(TAVRIN_SINGLE_INSTANCE_PROBE), QStringList {});
        }
        int claimed = 0;
        for (const auto &start : starts) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return start->canReadLine(); }, 20000));
            const QByteArray answer = start->readLine().trimmed();
            ASSERT_TRUE(answer == "claimed" || answer == "not claimed") << answer.toStdString();
            claimed += answer == "claimed";
        }
        EXPECT_EQ(claimed, 1);
        for (const auto &start : starts) {
            start->closeWriteChannel();
            EXPECT_TRUE(start->waitForFinished(10000));
        }
    }
}

TEST(SingleInstanceClaim, ASocketThatCannotBeSetUpIsNoClaim)
{
    SingleInstance blocked;
    // A folder where the socket belongs cannot be removed as a stale socket file.
    ASSERT_TRUE(QDir().mkpath(blocked.socketPath()));
    EXPECT_FALSE(blocked.claim());
    EXPECT_FALSE(blocked.claimError().isEmpty());
    ASSERT_TRUE(QDir().rmdir(blocked.socketPath()));

    // The failed attempt left no claim behind.
    SingleInstance next;
    EXPECT_TRUE(next.claim()) << next.claimError().toStdString();
}

TEST(SingleInstanceClaim, AClaimHeldElsewhereIsSeenWithoutTakingIt)
{
    SingleInstance later;
    EXPECT_FALSE(later.heldElsewhere()) << "nobody holds it";

    QProcess holder;
    holder.start(QStringLiteral(TAVRIN_SINGLE_INSTANCE_PROBE), QStringList {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.canReadLine(); }, 20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("claimed")) << "the look took nothing";
    EXPECT_TRUE(later.heldElsewhere());
    EXPECT_FALSE(later.claim());
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));

    EXPECT_FALSE(later.heldElsewhere()) << "the holder is gone";
    ASSERT_TRUE(later.claim()) << later.claimError().toStdString();
    EXPECT_FALSE(later.heldElsewhere()) << "held here, not elsewhere";
}

} // namespace

namespace {

// The running instance acts on every command-line action and on nothing else that reaches its
// socket; the command sent last is the marker that the ones before have been read.
TEST(SingleInstanceCommands, EveryActionArrivesAndUnknownWordsAreDropped)
{
    SingleInstance running;
    ASSERT_TRUE(running.claim()) << running.claimError().toStdString();
    QList<QByteArray> received;
    QObject::connect(&running, &SingleInstance::commandReceived,
        [&](const QByteArray &command) { received.append(command); });

    QList<QByteArray> sent;
    for (const CommandLine::Action &action : CommandLine::actions()) {
        sent.append(action.command);
    }
    const QList<QByteArray> ignored {"quit", "open-settings-now", "--show-omnibar"};
    for (const QByteArray &command : ignored + sent) {
        SingleInstance later;
        ASSERT_TRUE(later.tellRunningInstance(command)) << command.toStdString();
        if (!ignored.contains(command)) {
            // One at a time, so the order received is the order sent.
            const qsizetype before = received.size();
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() > before; }, 10000))
                << command.toStdString();
        }
    }
    EXPECT_EQ(received, sent);
}

// The socket is the user's own: a process of another user reaches nothing, and what the running
// instance received afterwards is only the marker this user sends.
TEST(SingleInstanceCommands, AnotherUserCannotHandItACommand)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "running a process as another user needs root";
    }
    SingleInstance running;
    ASSERT_TRUE(running.claim()) << running.claimError().toStdString();
    QList<QByteArray> received;
    QObject::connect(&running, &SingleInstance::commandReceived,
        [&](const QByteArray &command) { received.append(command); });

    // Both the socket and the folder it is in are the user's alone.
    for (const QString &path :
        {running.socketPath(), QFileInfo(running.socketPath()).absolutePath()}) {
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(QFileInfo(path).permissions() & others, QFile::Permissions {})
            << path.toStdString();
    }

    QProcess stranger;
    stranger.start(QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral(TAVRIN_SINGLE_INSTANCE_PROBE),
            QStringLiteral("--tell"), QStringLiteral("show-omnibar")});
    ASSERT_TRUE(stranger.waitForFinished(20000));
    ASSERT_EQ(stranger.exitCode(), 0) << stranger.readAllStandardError().toStdString();
    EXPECT_EQ(stranger.readAllStandardOutput().trimmed(), QByteArray("not told"));

    SingleInstance self;
    ASSERT_TRUE(self.tellRunningInstance("open-notes"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
    EXPECT_EQ(received, QList<QByteArray> {"open-notes"});
}

} // namespace
