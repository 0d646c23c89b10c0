#include "app/shell/SingleInstance.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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
