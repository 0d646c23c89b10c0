/*
 * Checks how the transcript history is grouped by day, paged, searched, driven by keys, deleted
 * and retranscribed. The fixture puts a real view into a portal window, over a history backed by a
 * temporary settings file and a fake clock that starts at noon, so day titles don't depend on when
 * the tests run. Tests fill the history, call makeView() and then act through the view, its list
 * or the keyboard, and read results back from the history, the clipboard and the disk. The view
 * lives as long as the portal, so after portal.reset() only the history can still be asked. The
 * recordings folder is emptied before and after each fixture test.
 */
#include "app/recorder/TranscriptHistoryView.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/recorder/TranscriptHistoryList.h"
#include "app/recorder/TranscriptSections.h"

#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Noon leaves twelve hours on either side, so offsets of a few minutes stay within the same day.
const QDateTime noon(QDate(2025, 3, 7), QTime(12, 0));

// The date is set after make(), so the caller decides which day the item falls on.
TranscriptItem itemAt(
    const QDateTime &date, const QString &text, std::optional<QUrl> audio = std::nullopt)
{
    TranscriptItem item = TranscriptItem::make(text, std::move(audio), std::nullopt, 2.0);
    item.date = date;
    return item;
}

TEST(TranscriptSections, DaysInOrderWithLongDatesWithoutTheWeekday)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QList<TranscriptItem> items {itemAt(noon.addSecs(-60), QStringLiteral("a")),
        itemAt(noon.addDays(-1), QStringLiteral("b")),
        itemAt(noon.addDays(-2), QStringLiteral("c")),
        itemAt(noon.addDays(-2).addSecs(-60), QStringLiteral("d")),
        itemAt(noon.addYears(-1), QStringLiteral("e")),
        // Sorted by date, not by the order they came in.
        itemAt(noon.addMonths(-1), QStringLiteral("f"))};
    // The present time and the locale are passed in, so neither the machine's clock nor its
    // language affects the titles.
    const auto sections = groupTranscripts(items, noon, english);
    QStringList titles;
    for (const TranscriptSection &section : sections) {
        titles << section.title + QLatin1Char('/') + QString::number(section.items.size());
    }
    // c and d are a minute apart on March 5 and share one section. f came in after e but is from
    // February 2025, so it is listed before March 2024.
    EXPECT_EQ(titles,
        (QStringList {QStringLiteral("Today/1"), QStringLiteral("Yesterday/1"),
            QStringLiteral("March 5, 2025/2"), QStringLiteral("February 7, 2025/1"),
            QStringLiteral("March 7, 2024/1")}));
    EXPECT_EQ(longDateWithoutWeekday(QDate(2025, 3, 5), QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral("5. März 2025"));
    // Only 12 hours, 1 minute and 1 second lie between 11:59 and 00:00:01, yet the title is
    // Yesterday: the calendar day counts, not the time elapsed.
    EXPECT_EQ(transcriptSectionTitle(
                  noon.addSecs(-60), QDateTime(noon.date().addDays(1), QTime(0, 0, 1)), english),
        QStringLiteral("Yesterday"));
}

class TranscriptHistoryViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a view exists, so the first grouping already uses the fixed day.
        clock.setNow(noon);
        // Files left behind by an earlier run would otherwise mix with the ones a test creates.
        QDir(Paths::recordingsDir()).removeRecursively();
        QDir().mkpath(Paths::recordingsDir());
    }
    void TearDown() override { QDir(Paths::recordingsDir()).removeRecursively(); }

    // Adds the oldest first, one minute apart. With a count of 3 that is note 2 at 11:58, note 1
    // at 11:59 and note 0 at 12:00, so note 0 is the newest and the last one added.
    void addItems(int count, const QDateTime &from = noon)
    {
        for (int i = count - 1; i >= 0; --i) {
            history.add(itemAt(from.addSecs(-60 * i), QStringLiteral("note %1").arg(i)));
        }
    }

    // Each call builds a new view and window over the same history. Events are processed once so
    // that showing and laying out are done before a test looks at rows or rectangles.
    TranscriptHistoryView *makeView(TranscriptHistoryView::Retranscriber retry = {})
    {
        view = new TranscriptHistoryView(history, clock, std::move(retry));
        portal = std::make_unique<HUI::PortalContainerView>(view);
        portal->resize(640, 600);
        portal->show();
        QCoreApplication::processEvents();
        return view;
    }

    // Writes the same four bytes whatever the extension and hands the path back, so it can be used
    // inside an expression.
    static QString touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        return path;
    }

    FakeClock clock;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    TranscriptHistoryManager history {defaults};
    // Owned through the portal: the pointer dangles after portal.reset() until makeView() runs
    // again.
    TranscriptHistoryView *view = nullptr;
    std::unique_ptr<HUI::PortalContainerView> portal;
};

TEST_F(TranscriptHistoryViewTest, PagesByFifteen)
{
    struct Row
    {
        const char *name;
        int items;
        int shown;
        bool loadMore;
    };
    // The two sides of the page limit: fifteen items fit on one page, the sixteenth brings the row
    // that loads more.
    for (const Row &row : {Row {"fifteen", 15, 15, false}, Row {"sixteen", 16, 15, true}}) {
        SCOPED_TRACE(row.name);
        // The history outlives each row's view, so the items of the previous row have to go first.
        history.clearAll();
        addItems(row.items);
        makeView();
        EXPECT_EQ(view->list()->rowCount(), row.shown);
        EXPECT_EQ(!view->list()->loadMoreRect().isEmpty(), row.loadMore);
        portal.reset();
    }
    // The sixteen items of the last row are still in the history; the second page adds the one
    // left over.
    makeView();
    view->loadMore();
    EXPECT_EQ(view->list()->rowCount(), 16);
    EXPECT_TRUE(view->list()->loadMoreRect().isEmpty());
}

TEST_F(TranscriptHistoryViewTest, ScrollingTheLoadMoreRowIntoViewLoadsOnePage)
{
    // Forty items leave more than one page to load, so a second unwanted load would show as 40
    // instead of 30.
    addItems(40);
    makeView();
    QSignalSpy refreshed(view, &TranscriptHistoryView::refreshed);
    auto *list = view->list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // repaint() paints at once, without waiting for a scheduled update, so the row at the bottom
    // is drawn as being in view.
    list->viewport()->repaint();
    ASSERT_TRUE(refreshed.wait(2000));
    EXPECT_EQ(view->displayedCount(), 30);
    list->viewport()->repaint(); // still in view: no second page until it leaves and comes back
    QCoreApplication::processEvents();
    EXPECT_EQ(view->displayedCount(), 30);
}

// Every window shown while it watches, the application's top-level widgets.
class ShownWindows : public QObject
{
public:
    // A filter on the application object sees the events of every object in its thread, including
    // widgets the test holds no pointer to.
    ShownWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }

    QStringList names;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // isWidgetType() has to come before the cast, as events of plain objects pass through here
        // too. isWindow() leaves out child widgets, which also get Show events.
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            names << QString::fromLatin1(watched->metaObject()->className());
        }
        return false;
    }
};

TEST_F(TranscriptHistoryViewTest, BuildingItShowsNoWindowOfItsOwn)
{
    // Each page of the stack as the one it starts on.
    struct Row
    {
        const char *name;
        int items;
        bool slate;
    };
    for (const Row &row : {Row {"empty", 0, true}, Row {"cards", 3, false}}) {
        SCOPED_TRACE(row.name);
        history.clearAll();
        addItems(row.items);
        // Created before the view, so that it sees any window that appears during construction,
        // and anew for each row, so the names don't add up.
        ShownWindows shown;
        makeView();
        EXPECT_EQ(bool(view->blankslate()), row.slate);
        // The portal holding the view is the one window shown.
        EXPECT_EQ(shown.names.join(QStringLiteral(", ")).toStdString(), "HUI::PortalContainerView");
        EXPECT_FALSE(view->list()->isWindow());
        EXPECT_EQ(view->list()->isVisible(), !row.slate);
        portal.reset();
    }
}

TEST_F(TranscriptHistoryViewTest, EmptyHistoryAndEmptySearchShowTheirSlates)
{
    makeView();
    ASSERT_TRUE(view->blankslate());
    EXPECT_FALSE(view->clearAllButton()->isVisible());
    // The view is already open: it has to drop the slate by following the history, without being
    // rebuilt.
    addItems(3);
    EXPECT_FALSE(view->blankslate());
    // Of note 0, note 1 and note 2 just one matches.
    view->setSearchText(QStringLiteral("note 1"));
    EXPECT_EQ(view->list()->rowCount(), 1);
    view->setSearchText(QStringLiteral("nothing like it"));
    ASSERT_TRUE(view->blankslate());
    EXPECT_NE(view->blankslate(), nullptr);
}

TEST_F(TranscriptHistoryViewTest, TheDayRollsOverAtMidnight)
{
    addItems(2, noon.addSecs(10 * 3600)); // 22:00
    makeView();
    EXPECT_EQ(view->list()->headerTitles(), QStringList {QStringLiteral("Today")});
    // The clock stands at noon, so twelve hours and one second lead to 00:00:01 on March 8. The
    // items, dated 22:00 on March 7, move to Yesterday with no change to the history itself.
    clock.advance(12 * 3600 * 1000 + 1000);
    EXPECT_EQ(view->list()->headerTitles(), QStringList {QStringLiteral("Yesterday")});
}

TEST_F(TranscriptHistoryViewTest, KeysMoveTheCurrentCardAndActOnIt)
{
    addItems(5);
    makeView();
    auto *list = view->list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 4);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->actionRow(), 0) << "the actions sit on the focused card";
    EXPECT_TRUE(list->actionCluster()->isVisible());
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), list->item(0).transcriptionText);
    QTest::keyClick(list, Qt::Key_Menu);
    auto *menu = qobject_cast<HUI::ActionMenu *>(list->menuWidget());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->openBinding().get());
}

TEST_F(TranscriptHistoryViewTest, DeleteAsksThenRemovesTheRecordingAndItsWavTwin)
{
    const QString recordings = Paths::recordingsDir();
    const QString opus = touch(recordings + QStringLiteral("/take.ogg"));
    const QString wav = touch(recordings + QStringLiteral("/take.wav"));
    const QString outside = touch(dir.filePath(QStringLiteral("elsewhere/keep.ogg")));
    // Both items have the same date, and the one added last takes the first row, so the Delete key
    // below acts on "own".
    history.add(itemAt(noon, QStringLiteral("outside"), QUrl::fromLocalFile(outside)));
    history.add(itemAt(noon, QStringLiteral("own"), QUrl::fromLocalFile(opus)));
    makeView();
    auto *list = view->list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(view->openConfirmation());
    // Escape is Cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(history.transcripts().size(), 2);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(view->openConfirmation());
    // Gives the confirm gesture directly, with no need to find and click the button.
    view->openConfirmation()->closeWithGesture(
        HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm);
    EXPECT_EQ(history.transcripts().size(), 1);
    EXPECT_FALSE(QFile::exists(opus));
    EXPECT_FALSE(QFile::exists(wav)) << "the twin goes with it";

    // Clearing removes the remaining entry, whose audio lies outside the recordings folder; the
    // entry goes and its file stays.
    view->confirmClearAll();
    ASSERT_TRUE(view->openConfirmation());
    view->openConfirmation()->closeWithGesture(
        HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm);
    EXPECT_TRUE(history.transcripts().isEmpty());
    EXPECT_TRUE(QFile::exists(outside)) << "never a file outside Recordings";
}

TEST_F(TranscriptHistoryViewTest, RetryRunsOnceAndLandsByIdAfterTheViewIsGone)
{
    const QString opus = touch(Paths::recordingsDir() + QStringLiteral("/take.ogg"));
    history.add(itemAt(noon, QStringLiteral("old words"), QUrl::fromLocalFile(opus)));
    int calls = 0;
    std::function<void()> finish;
    // Stands in for a slow request: the coroutine counts the call, then sleeps on a gate in its
    // own frame until finish() is called. After the wait it reads none of its captures, which
    // matters because the copy handed to the view may be gone by then.
    auto retry = [&](QString) -> QCoro::Task<QString> {
        ++calls;
        HUI::BindingNotifier gate;
        // The zero timer puts the signal off until the event loop runs, so finish() returns before
        // the coroutine goes on.
        finish = [&gate] { QTimer::singleShot(0, &gate, [&gate] { emit gate.changed(); }); };
        co_await qCoro(&gate, &HUI::BindingNotifier::changed);
        co_return QStringLiteral("new words");
    };
    makeView(retry);
    const TranscriptItem item = history.transcripts().first();
    view->retranscribe(item);
    // Comes while the first request is still waiting at the gate, so it must not start another.
    view->retranscribe(item);
    EXPECT_EQ(calls, 1) << "two clicks, one request";
    EXPECT_TRUE(view->isRetrying(item.id));
    portal.reset(); // the pane is left before the answer
    finish();
    // Creating the spy after finish() is early enough, because the gate opens only once wait()
    // runs the event loop.
    QSignalSpy landed(&history, &TranscriptHistoryManager::transcriptsChanged);
    ASSERT_TRUE(landed.wait(5000));
    EXPECT_EQ(history.transcripts().first().transcriptionText, QStringLiteral("new words"));
    EXPECT_EQ(history.transcripts().first().wordCount, 2);
    // The new text reaches the clipboard as well, though the view that asked for it no longer
    // exists.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("new words"));
}

TEST_F(TranscriptHistoryViewTest, RecordingsOutsideTheFolderAreNeverPlayedOrRetried)
{
    const QString outside = touch(dir.filePath(QStringLiteral("elsewhere/keep.ogg")));
    const QString notAudio = touch(Paths::recordingsDir() + QStringLiteral("/notes.txt"));
    // One path has an audio name in the wrong folder, the other lies in the right folder but is a
    // .txt, so each condition is tested by itself.
    for (const QString &path : {outside, notAudio}) {
        EXPECT_FALSE(TranscriptHistoryManager::ownRecordingPath(QUrl::fromLocalFile(path)));
    }
    history.add(itemAt(noon, QStringLiteral("x"), QUrl::fromLocalFile(outside)));
    int calls = 0;
    makeView([&](QString) -> QCoro::Task<QString> {
        ++calls;
        co_return QString();
    });
    view->retranscribe(history.transcripts().first());
    // The refusal comes before the retranscriber is called, and the item isn't left marked as
    // retrying.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(view->isRetrying(history.transcripts().first().id));
}

} // namespace
