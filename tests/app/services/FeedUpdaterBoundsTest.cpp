#include "app/services/Updater.h"

#include "platform/core/FakeClock.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <gtest/gtest.h>

namespace {

TEST(FeedUpdaterBounds, AFeedThatGrowsOrNeverEndsIsStopped)
{
    using Answer = FakeAIService::Answer;
    struct Case
    {
        const char *name;
        Answer answer;
        QString error;
    };
    Answer oversized = Answer::json(200, QByteArray(2 << 20, ' '));
    oversized.omitLength = true;
    Answer silent;
    silent.neverAnswer = true;
    const Case cases[] = {
        {"a 2 MiB feed", oversized, QStringLiteral("The update feed is larger than 1 MiB.")},
        {"a feed that never answers", silent,
            QStringLiteral("The update feed took longer than 30 s.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockScope scope;
        FakeAIService server;
        ASSERT_TRUE(server.start());
        server.setDefault("/feed.json", c.answer);
        FeedUpdater updater(
            QUrl(server.baseURL() + QStringLiteral("/feed.json")), QStringLiteral("1.0.0"));
        QStringList aborted;
        QObject::connect(&updater, &Updater::updateAborted,
            [&](const QString &error) { aborted.append(error); });
        updater.checkForUpdatesInBackground();
        ASSERT_TRUE(waitUntil([&] { return server.requestCount("/feed.json") == 1; }, 10000));
        if (c.answer.neverAnswer) {
            scope.clock.advance(29900);
            waitUntil([] { return false; }, 0);
            EXPECT_TRUE(aborted.isEmpty()) << "still within the deadline";
            scope.clock.advance(100);
        }
        ASSERT_TRUE(waitUntil([&] { return !aborted.isEmpty(); }, 10000));
        EXPECT_EQ(aborted, QStringList {c.error});
    }
}

} // namespace
