/*
 * Tests the menu behind the bar's left button by clicking it, reading the rows as text and
 * triggering them by title. Settings, the click count and the developer switches live in the
 * fixture's UserDefaults, so each click or trigger builds on what earlier ones stored. Results are
 * read from the status message, the log, the clipboard and the state of the bar.
 */
#include "app/recorder/RecorderMenu.h"
#include "app/recorder/UnifiedRecorderView.h"
#include "tests/app/recorder/RecorderTestSupport.h"

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QTest>

namespace {

struct MenuFixture : RecorderFixture
{
    MenuFixture()
    {
        // Set before the bar is built, so it starts out expanded. A collapsed idle bar has no left
        // button to click.
        defaults.set(RecorderMenu::alwaysHoverEnabledKey, true);
        bar = new UnifiedRecorderView(*viewModel, defaults, &host);
    }

    // Clicks the menu button and returns the titles of the menu it opened ("-" for a separator,
    // a disabled row in brackets).
    QStringList click(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(bar->leftButton(), Qt::LeftButton, modifiers);
        QStringList rows;
        // The menu is read after the click has returned, so it must open without blocking. A
        // blocking menu would hang the test here.
        QMenu *menu = bar->currentMenu();
        if (!menu) {
            return {QStringLiteral("<no menu>")};
        }
        for (QAction *action : menu->actions()) {
            const QString title = action->isSeparator() ? QStringLiteral("-") : action->text();
            // A disabled row keeps its plain title in the action; the brackets exist only in this
            // list, so trigger() takes the title without them.
            rows << (action->isEnabled() ? title : QLatin1Char('[') + title + QLatin1Char(']'));
        }
        return rows;
    }
    // Works on the menu opened by the last click(), which therefore has to come first. A title
    // that is not found is recorded as a failure, and the test goes on.
    void trigger(const QString &title)
    {
        for (QAction *action : bar->currentMenu()->actions()) {
            if (action->text() == title) {
                action->trigger();
                // Returns at once, so the list of actions is not walked further after a command
                // that may have changed the menu.
                return;
            }
        }
        ADD_FAILURE() << "no row " << title.toStdString();
    }

    QWidget host;
    UnifiedRecorderView *bar;
};

const QStringList plainRows {
    QStringLiteral("Settings..."), QStringLiteral("[Copy Last Transcription]")};

TEST(RecorderMenu, RowsWithoutDeveloperModeAndTheSettingsCommand)
{
    MenuFixture f;
    EXPECT_EQ(f.bar->leftButton()->accessibleName(), QStringLiteral("Menu"));
    EXPECT_EQ(f.click(), plainRows);
    int opened = 0;
    QObject context;
    NotificationCenter::shared().observe(
        QStringLiteral("OpenSettingsWindow"), &context, [&](const Notification &) { ++opened; });
    f.trigger(QStringLiteral("Settings..."));
    EXPECT_EQ(opened, 1);

    // Copy without a transcription changes nothing and shows nothing, even when run anyway.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.trigger(QStringLiteral("Copy Last Transcription"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(f.viewModel->statusMessage());
}

TEST(RecorderMenu, CtrlClicksUnlockDeveloperModeAndResetLocksItAgain)
{
    MenuFixture f;
    Log::Capture log;
    const int unlock = UnifiedRecorderView::devModeUnlockCount;
    // Starts at 1 and so makes one Ctrl+click fewer than needed, leaving the unlocking click to
    // the check further down.
    for (int i = 1; i < unlock; ++i) {
        EXPECT_EQ(f.click(Qt::ControlModifier), plainRows) << "click " << i;
        // A plain click between them neither counts nor resets.
        EXPECT_EQ(f.click(), plainRows);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("🔓 Dev mode unlock progress: 1/%1").arg(unlock)));
    // The count is kept in the settings, and the plain clicks in between have not changed it.
    EXPECT_EQ(f.defaults.integerForKey(RecorderMenu::devModeClickCountKey), unlock - 1);

    // The unlocking click already opens a menu with the developer rows.
    const QStringList devRows {QStringLiteral("Settings..."),
        QStringLiteral("[Copy Last Transcription]"), QStringLiteral("-"),
        QStringLiteral("Switch to Production Backend"), QStringLiteral("Disable Always Hover"),
        QStringLiteral("Reset Developer Mode")};
    EXPECT_EQ(f.click(Qt::ControlModifier), devRows);
    EXPECT_TRUE(f.defaults.boolForKey(RecorderMenu::devModeEnabledKey));
    EXPECT_EQ(f.viewModel->statusMessage(), QStringLiteral("🔓 Developer mode unlocked!"));
    EXPECT_TRUE(log.contains(QStringLiteral("🔓 Developer mode ENABLED")));
    // The unlock message is gone after two seconds, sooner than the ten seconds a hint stays.
    f.clock.advance(2000);
    EXPECT_FALSE(f.viewModel->statusMessage());

    // Ctrl+clicks while on neither count nor log.
    log.clear();
    f.click(Qt::ControlModifier);
    EXPECT_FALSE(log.contains(QStringLiteral("unlock progress")));
    // The count rests at the unlock value and does not climb any further while the mode is on.
    EXPECT_EQ(f.defaults.integerForKey(RecorderMenu::devModeClickCountKey), unlock);

    // The backend row names the backend the click switches to, and so does the message.
    f.trigger(QStringLiteral("Switch to Production Backend"));
    EXPECT_EQ(f.viewModel->statusMessage(), QStringLiteral("Switched to Production backend"));
    EXPECT_TRUE(log.contains(QStringLiteral("🔄 Backend switched to: Production")));
    // The menu has to be opened again, because the row's title follows the backend now in use.
    EXPECT_TRUE(f.click().contains(QStringLiteral("Switch to Local Backend")));
    f.trigger(QStringLiteral("Switch to Local Backend"));
    EXPECT_EQ(f.viewModel->statusMessage(), QStringLiteral("Switched to Local backend"));

    f.trigger(QStringLiteral("Reset Developer Mode"));
    EXPECT_EQ(f.viewModel->statusMessage(), QStringLiteral("🔒 Developer mode disabled"));
    EXPECT_TRUE(log.contains(QStringLiteral("🔒 Developer mode DISABLED")));
    EXPECT_EQ(f.click(), plainRows);
    // Unlocking again takes the full count anew.
    for (int i = 1; i < unlock; ++i) {
        // Plain rows after each of these clicks show that the reset cleared the old count;
        // otherwise the first one would already unlock.
        EXPECT_EQ(f.click(Qt::ControlModifier), plainRows);
    }
    EXPECT_EQ(f.click(Qt::ControlModifier), devRows);
}

TEST(RecorderMenu, AlwaysHoverKeepsTheIdleBarExpanded)
{
    MenuFixture f;
    // Sets the mode directly instead of clicking through the unlock, since only the row it adds is
    // of interest.
    f.defaults.set(RecorderMenu::devModeEnabledKey, true);
    f.click();
    f.trigger(QStringLiteral("Disable Always Hover"));
    EXPECT_EQ(f.viewModel->statusMessage(), QStringLiteral("Always Hover disabled"));
    // The pointer never entered the bar, so nothing but the setting held it open and it collapses
    // without any delay.
    EXPECT_FALSE(f.bar->isExpanded());

    // Hover opens the bar again; with the row turned back on it stays open after the pointer
    // leaves.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(f.bar, &enter);
    f.click();
    f.trigger(QStringLiteral("Enable Always Hover"));
    EXPECT_EQ(f.viewModel->statusMessage(), QStringLiteral("Always Hover enabled"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.bar, &leave);
    // Well past the 200 ms collapse delay, so only the setting can still be keeping the bar open.
    f.clock.advance(1000);
    EXPECT_FALSE(f.bar->isHovering());
    EXPECT_TRUE(f.bar->isExpanded());
}

} // namespace
