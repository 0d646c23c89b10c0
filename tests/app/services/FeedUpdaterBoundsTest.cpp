/*
 * Tests how the updater ends a background check that goes wrong, and how it shows the answer to a
 * check the user asked for. The first test serves a bad feed from a local fake server and moves a
 * fake clock to reach the deadline without waiting for it. The second has no feed address, so the
 * answer comes without a network request, and it follows the message boxes from creation to
 * deletion.
 */
#include "app/services/Updater.h"

#include "platform/core/FakeClock.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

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
    // 2 << 20 is 2,097,152 bytes, twice the limit named in the expected error.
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
        // Clock, server and updater are new for each case, so no time or request count carries
        // over.
        FakeClockScope scope;
        FakeAIService server;
        ASSERT_TRUE(server.start());
        server.setDefault("/feed.json", c.answer);
        FeedUpdater updater(
            QUrl(server.baseURL() + QStringLiteral("/feed.json")), QStringLiteral("1.0.0"));
        // Collects the errors in a list, so a second abort seen by the time of the comparison
        // fails it as well.
        QStringList aborted;
        QObject::connect(&updater, &Updater::updateAborted,
            [&](const QString &error) { aborted.append(error); });
        updater.checkForUpdatesInBackground();
        // The request has to be under way before the clock moves, or the advance would not measure
        // the wait for an answer.
        ASSERT_TRUE(waitUntil([&] { return server.requestCount("/feed.json") == 1; }, 10000));
        if (c.answer.neverAnswer) {
            // 29,900 ms is just short of the 30 s deadline, and the further 100 ms reaches it
            // exactly.
            scope.clock.advance(29900);
            // The condition is never met; the call is there to let pending events run, so an abort
            // that came too early would show up.
            waitUntil([] { return false; }, 0);
            EXPECT_TRUE(aborted.isEmpty()) << "still within the deadline";
            scope.clock.advance(100);
        }
        ASSERT_TRUE(waitUntil([&] { return !aborted.isEmpty(); }, 10000));
        EXPECT_EQ(aborted, QStringList {c.error});
    }
}

QList<QMessageBox *> shownAnswers()
{
    QList<QMessageBox *> boxes;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
            boxes.append(box);
        }
    }
    return boxes;
}

// "Check for Updates..." runs under the status menu's row: an answer that ran an event loop of
// its own there let the menu be rebuilt, and freed, beneath the row's handler.
TEST(FeedUpdaterAnswer, IsShownWithoutAnEventLoopOfItsOwn)
{
    FeedUpdater updater(QUrl(), QStringLiteral("1.0.0"));
    bool checking = true;
    bool ranDuringTheCheck = false;
    // A zero timer fires as soon as an event loop runs. If that happens inside checkForUpdates(),
    // checking is still true; otherwise it fires in a later wait and returns early, leaving the
    // box alone.
    QTimer::singleShot(0, [&] {
        ranDuringTheCheck = checking;
        if (!checking) {
            return;
        }
        // A box that waits for its answer is given one, so the check returns.
        for (QMessageBox *box : shownAnswers()) {
            box->reject();
        }
    });
    updater.checkForUpdates();
    checking = false;
    EXPECT_FALSE(ranDuringTheCheck) << "the check ran an event loop";

    QList<QMessageBox *> boxes = shownAnswers();
    ASSERT_EQ(boxes.size(), 1);
    // QPointer turns null when the box is deleted, so the waits below test for deletion and not
    // just for hiding.
    QPointer<QMessageBox> box = boxes.first();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Software Update"));
    EXPECT_EQ(box->text(), QStringLiteral("No update feed is configured for this build."));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);

    // A second check's answer takes the first one's place.
    updater.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return box.isNull(); }, 5000)) << "the first answer is gone";
    boxes = shownAnswers();
    ASSERT_EQ(boxes.size(), 1);
    box = boxes.first();

    // Its button closes it, and nothing of it stays behind.
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().first()->click();
    EXPECT_TRUE(waitUntil([&] { return box.isNull(); }, 5000));
    EXPECT_TRUE(shownAnswers().isEmpty());
}

} // namespace
