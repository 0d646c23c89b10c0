// The settings window in the private desktop session, used the way a person uses it: the
// pointer and keys come from XTest, and what they did is read from the window and the stores.
#include "SettingsFixture.h"

#include "app/recorder/TranscriptHistoryList.h"
#include "app/recorder/TranscriptHistoryView.h"
#include "app/settings/HomeView.h"
#include "app/settings/SearchableModelPicker.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SnippetCard.h"
#include "app/settings/TextSnippetsSettingsView.h"
#include "platform/core/Paths.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/ActionListDivider.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Theme/Theme.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// The keys go to the window that has the focus, so the settings window must be active first. True
// tells that the tool ran, not that the app has handled the key; callers wait for the effect.
bool press(const QString &keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), keys});
}

// Moves without clicking, for what appears on hover. The point is in screen coordinates, as
// mapToGlobal gives them.
bool pointAt(const QPoint &global)
{
    return DesktopTools::xdotool(
        {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

bool clickAt(const QPoint &global)
{
    // The move and the click go in one call, so the button is pressed where the pointer was just
    // put.
    return DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
        QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// The click goes to whatever lies on top at the widget's centre, so the widget must be on screen
// and uncovered there.
bool clickOn(const QWidget *widget)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()));
}

// qWaitFor runs the event loop between its checks, so the window keeps painting and handling input
// meanwhile. It gives up with false after five seconds.
bool waitUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 5000);
}

// The widgets of a kind that are on screen under root, in creation order.
template<typename T>
std::vector<T *> shown(const QWidget *root)
{
    std::vector<T *> found;
    for (T *each : root->findChildren<T *>()) {
        // isVisible() is also false when a parent is hidden, so widgets on a hidden page or in a
        // closed menu are left out.
        if (each->isVisible()) {
            found.push_back(each);
        }
    }
    return found;
}

// Finds a button by its accessible name among those on screen. The first match wins, and null
// means that none is shown, so callers check the result before clicking.
HUI::Button *buttonTitled(const QWidget *root, const QString &title)
{
    for (HUI::Button *button : shown<HUI::Button>(root)) {
        if (button->accessibleName() == title) {
            return button;
        }
    }
    return nullptr;
}

// Holds one settings window over the fixture's stores. A test may call open() many times: the
// window is new each time, but the stores stay, so history and snippets added before are there
// again.
class SettingsByHandDesktopTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        // The base defines the hot key names in the service that stores() hands to the window.
        SettingsFixture::SetUp();
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    }
    void TearDown() override
    {
        // The window goes while the stores it points to still exist, and drain() then carries out
        // the deletions it left for later.
        window.reset();
        drain();
    }

    void chooseTheme(const Theme &theme)
    {
        // Each theme belongs to the dark or the light slot. Its name is written to that slot and
        // the app is switched to the same mode; with the other mode current, the name would be
        // stored but not used.
        defaults.set(
            theme.isDark ? ThemeManager::darkModeThemeKey : ThemeManager::lightModeThemeKey,
            theme.name);
        themeManager.setCurrentTheme(theme.isDark ? AppTheme::dark : AppTheme::light);
        // The name was written straight to the defaults, so the manager is told to read them
        // again.
        themeManager.userDefaultsDidChange();
        ASSERT_EQ(themeManager.resolvedTheme().name, theme.name);
    }

    void open()
    {
        // The old window and its deferred deletions are finished before the new one is made, so
        // two settings windows never compete for the keys.
        window.reset();
        drain();
        window = std::make_unique<SettingsWindow>(SettingsWindow::Options {false, stores()});
        window->show();
        // The window has to be on screen before it can be activated, and it has to be active
        // before xdotool's keys reach it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(DesktopTools::activate(quint32(window->winId())));
    }

    // The object name, not the title in the sidebar: the row "Home" leads to the pane "home".
    QString pane() const { return window->view()->currentPane()->objectName(); }

    QImage screenshot(const QString &name)
    {
        // Handling one event can post others, such as a layout that asks for a repaint, so the
        // queue is run several times.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QTest::qWait(50); // the compositor draws the new frame
        // Starts at the client area's corner, so the window manager's frame stays out of the
        // picture.
        const QRect at(window->mapToGlobal(QPoint()), window->size());
        // Window 0 is the whole screen, cropped to the window's area. The picture therefore shows
        // what a person sees, including anything that lies over the window.
        const QImage image
            = window->screen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
        image.save(
            QStringLiteral(TAVRIN_SCREENSHOT_DIR "/settings-") + name + QStringLiteral(".png"));
        return image;
    }

    HUI::NavListItem *sidebarRow(const QString &title) const
    {
        // Looks through hidden rows too, unlike shown(); a caller that clicks the row relies on it
        // being in view.
        for (auto *row : window->view()->sidebar()->findChildren<HUI::NavListItem *>()) {
            if (row->accessibleLabel() == title) {
                return row;
            }
        }
        return nullptr;
    }

    TranscriptHistoryView *historyView() const
    {
        // Null when another pane is current or when the home pane's history is not a
        // TranscriptHistoryView, so tests assert it before use.
        auto *home = qobject_cast<HomeView *>(window->view()->currentPane());
        return home ? qobject_cast<TranscriptHistoryView *>(home->history()) : nullptr;
    }

    // Two dictations; the newest has its recording among the app's own.
    void addHistory()
    {
        QDir().mkpath(Paths::recordingsDir());
        // A real file at this path gives the newer row something to play and to show in Files. Its
        // content does not matter, because no test plays it.
        recording = Paths::recordingsDir() + QStringLiteral("/by-hand-test.m4a");
        QFile file(recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really sound");
        file.close();
        TranscriptItem older
            = TranscriptItem::make(QStringLiteral("Remember to water the plants on the balcony."),
                std::nullopt, QStringLiteral("Text Editor"), 2.5);
        // Both dates are set by hand, ten minutes and one minute before the fake clock's time. The
        // newer item with the recording is then row 0 and the older one without is row 1, which
        // the menu test depends on.
        older.date = clock.now().addSecs(-600);
        history.add(older);
        TranscriptItem newer
            = TranscriptItem::make(QStringLiteral("Send the quarterly figures before Friday."),
                QUrl::fromLocalFile(recording), QStringLiteral("Mail"), 4.0);
        newer.date = clock.now().addSecs(-60);
        history.add(newer);
    }

    // Reads the whole window and not one menu, so the list is right only while a single menu is
    // open. The entries come in creation order.
    QStringList openMenuEntries() const
    {
        QStringList entries;
        for (auto *item : shown<HUI::ActionListItem>(window.get())) {
            entries << item->accessibleName();
        }
        return entries;
    }

    // Null until a test calls open().
    std::unique_ptr<SettingsWindow> window;
    QString recording;
};

// A click on a sidebar row is where the arrows go on from, not the row focused before it.
TEST_F(SettingsByHandDesktopTest, ASidebarClickMovesTheKeyboardPosition)
{
    themeManager.setCurrentTheme(AppTheme::light);
    open();
    window->view()->sidebar()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(press(QStringLiteral("Down")));
    // Each key is followed by a wait for its pane, so the next Down starts from a known row.
    ASSERT_TRUE(waitUntil([&] { return pane() == QStringLiteral("general"); }));
    ASSERT_TRUE(press(QStringLiteral("Down")));
    ASSERT_TRUE(waitUntil([&] { return pane() == QStringLiteral("appearance"); }));

    HUI::NavListItem *home = sidebarRow(QStringLiteral("Home"));
    ASSERT_TRUE(home);
    ASSERT_TRUE(clickOn(home));
    ASSERT_TRUE(waitUntil([&] { return pane() == QStringLiteral("home"); }));
    ASSERT_TRUE(press(QStringLiteral("Down")));
    // Waits for any pane but "home", so a wrong step ends the wait too. If Down went on from
    // "appearance", the check below then names the pane it reached.
    ASSERT_TRUE(waitUntil([&] { return pane() != QStringLiteral("home"); }));
    EXPECT_EQ(pane(), QStringLiteral("general")) << "Down went on from the row focused before";
    screenshot(QStringLiteral("sidebar-down-after-click"));
}

// The delete question covers the window, readable and with both buttons whole, in every theme,
// and its "Delete" clicked with the pointer deletes the snippet.
TEST_F(SettingsByHandDesktopTest, ASnippetIsDeletedWithThePointer)
{
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        chooseTheme(theme);
        // Added in each round, because the round before ended by deleting its snippet.
        snippets.addSnippet(
            {QUuid::createUuid(), QStringLiteral("Signature"), QStringLiteral("sig"),
                QStringLiteral("Best regards,\nAda Lindqvist\nTavrin Labs"), true});
        open();
        window->view()->selectTab(QStringLiteral("Snippets"));
        auto *pane = qobject_cast<TextSnippetsSettingsView *>(window->view()->currentPane());
        ASSERT_TRUE(pane);
        ASSERT_TRUE(waitUntil([&] { return !pane->cards().empty(); }));
        SnippetCard *card = pane->cards().front();
        // The delete button is among the actions that appear on hover, so the pointer must rest on
        // the card first.
        ASSERT_TRUE(pointAt(card->mapToGlobal(card->rect().center())));
        ASSERT_TRUE(waitUntil([&] { return card->actionsShown(); })) << "no actions on hover";
        // The hover level reaches 1.0 when the change is complete; the click waits for that and
        // does not hit a half-shown button.
        ASSERT_TRUE(waitUntil([&] { return card->hoverLevel() == 1.0; }));
        ASSERT_TRUE(clickOn(card->deleteButton()));
        HUI::ConfirmationDialog *question = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Looked up again at each check, since the dialog may not exist until the click has
            // been handled.
            question
                = window->findChild<HUI::ConfirmationDialog *>(QStringLiteral("deleteSnippet"));
            return question && question->dialog()->isVisible();
        })) << "the delete button asked nothing";
        HUI::Dialog *dialog = question->dialog();
        HUI::Button *confirm = buttonTitled(dialog, QStringLiteral("Delete"));
        HUI::Button *cancel = buttonTitled(dialog, QStringLiteral("Cancel"));
        ASSERT_TRUE(confirm && cancel);
        const QRect panel = dialog->panelGeometry();
        EXPECT_GE(panel.height(), 120) << "a squeezed question";
        // Both buttons whole inside the panel: nothing of them is cut away.
        for (HUI::Button *button : {confirm, cancel}) {
            // Mapped to the dialog, because the panel's rectangle is given in the dialog's
            // coordinates.
            const QRect at(button->mapTo(dialog, QPoint()), button->size());
            EXPECT_TRUE(panel.contains(at)) << button->accessibleName().toStdString();
            // A button squeezed flat would still lie inside the panel, so its height is checked as
            // well.
            EXPECT_GE(button->height(), button->sizeHint().height());
        }
        screenshot(QStringLiteral("snippet-delete-question-") + theme.name);
        ASSERT_TRUE(clickOn(confirm));
        // Read from the store, not from the cards. The next theme also needs it empty, so that its
        // own snippet is the first card.
        ASSERT_TRUE(waitUntil([&] { return snippets.snippets().isEmpty(); }))
            << "the pointer's Delete deleted nothing";
    }
}

// The "…" of a history row opens by the pointer and by the Menu key; its entries and dividers
// are the row's, the hover actions come back after it and after a copy, and the empty history
// shows its symbol at the display size.
TEST_F(SettingsByHandDesktopTest, TheHistoryRowsMenuOpensByPointerAndMenuKey)
{
    // Added once for all themes: the test opens the menus but never chooses Delete.
    addHistory();
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        chooseTheme(theme);
        open();
        TranscriptHistoryView *view = historyView();
        ASSERT_TRUE(view);
        TranscriptHistoryList *list = view->list();
        list->ensurePolished();
        ASSERT_EQ(list->rowCount(), 2);
        const auto cardCentre = [&](int row) {
            const QRect card = list->cardRect(row);
            // Card rectangles are in the viewport's coordinates, so they are mapped through the
            // viewport and not through the list.
            return list->viewport()->mapToGlobal(card.center());
        };
        ASSERT_TRUE(pointAt(cardCentre(0)));
        ASSERT_TRUE(waitUntil([&] {
            return list->actionRow() == 0 && list->actionCluster()->isVisible();
        })) << "no actions over the first card";
        auto *menu = qobject_cast<HUI::ActionMenu *>(list->menuWidget());
        ASSERT_TRUE(menu);
        ASSERT_TRUE(clickOn(menu->trigger()));
        ASSERT_TRUE(waitUntil([&] {
            return menu->anchored()->isOpen() && menu->anchored()->overlay()->panel()->isVisible();
        })) << "the pointer's click on the … opened no menu";
        // The first two entries are there because row 0 has a recording.
        EXPECT_EQ(openMenuEntries(),
            QStringList({QStringLiteral("Play Audio"), QStringLiteral("Show in Files"),
                QStringLiteral("Delete")}));
        EXPECT_EQ(shown<HUI::ActionListDivider>(window.get()).size(), 2U);
        EXPECT_TRUE(list->actionCluster()->isVisible()) << "the menu's anchor went away";
        screenshot(QStringLiteral("history-row-menu-") + theme.name);
        // The menu is closed before the pointer moves on, since the actions stay with their row
        // while it is open.
        ASSERT_TRUE(press(QStringLiteral("Escape")));
        ASSERT_TRUE(waitUntil([&] { return !menu->anchored()->isOpen(); }));

        // The hover actions follow the pointer again, also after a copy.
        ASSERT_TRUE(pointAt(cardCentre(1)));
        ASSERT_TRUE(waitUntil([&] { return list->actionRow() == 1; }))
            << "the actions stayed on the card of the closed menu";
        // Without this, the same text copied in the round before would satisfy the wait even if
        // the button did nothing.
        QGuiApplication::clipboard()->clear();
        // The copy button is the first icon button in the cluster; a new button placed before it
        // would be clicked instead.
        ASSERT_TRUE(clickOn(list->actionCluster()->findChildren<HUI::IconButton *>().front()));
        ASSERT_TRUE(waitUntil([&] {
            return QGuiApplication::clipboard()->text()
                == QStringLiteral("Remember to water the plants on the balcony.");
        })) << "the copy button copied nothing";
        ASSERT_TRUE(pointAt(cardCentre(0)));
        ASSERT_TRUE(waitUntil([&] {
            return list->actionRow() == 0 && list->actionCluster()->isVisible();
        })) << "no hover actions after a copy";

        // The Menu key on the current card; without a recording there is one divider.
        ASSERT_TRUE(clickAt(
            list->viewport()->mapToGlobal(list->cardRect(1).bottomLeft() + QPoint(12, -6))));
        // The click must do two things: give the list the focus, so that it gets the Menu key, and
        // make row 1 current, so that the menu is for that row.
        ASSERT_TRUE(waitUntil([&] { return list->hasFocus() && list->currentRow() == 1; }));
        ASSERT_TRUE(press(QStringLiteral("Menu")));
        ASSERT_TRUE(waitUntil([&] {
            // Fetched again and not taken from above, because the menu for this row may be another
            // widget.
            auto *now = qobject_cast<HUI::ActionMenu *>(list->menuWidget());
            return now && now->anchored()->isOpen()
                && now->anchored()->overlay()->panel()->isVisible();
        })) << "the Menu key opened no menu";
        // Row 1 was made without a recording, so the entries for playing and showing the file are
        // absent.
        EXPECT_EQ(openMenuEntries(), QStringList({QStringLiteral("Delete")}));
        EXPECT_EQ(shown<HUI::ActionListDivider>(window.get()).size(), 1U);
        screenshot(QStringLiteral("history-row-menu-no-file-") + theme.name);
        ASSERT_TRUE(press(QStringLiteral("Escape")));
    }

    // Read once, after the last theme was chosen, so the loop below expects the same display size
    // in every theme.
    const TypographyToken display = themeManager.resolvedTheme().typography().display();
    // Emptied before the windows are opened again, so each new history view starts with its blank
    // state.
    history.clearAll();
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        chooseTheme(theme);
        open();
        TranscriptHistoryView *view = historyView();
        ASSERT_TRUE(view && view->blankslate());
        const auto icons = view->blankslate()->findChildren<HUI::Icon *>();
        // Exactly one icon, so front() below is certainly the symbol of the empty state.
        ASSERT_EQ(icons.size(), 1);
        EXPECT_EQ(icons.front()->symbolName(), QStringLiteral("doc.text"));
        EXPECT_EQ(icons.front()->iconFrameSize(), display.size);
        screenshot(QStringLiteral("history-empty-") + theme.name);
    }
}

// Without a fetched catalogue the pickers offer the fallback models; the voice and transform
// fallbacks are one model, listed once.
TEST_F(SettingsByHandDesktopTest, TheModelPickersListEachModelOnce)
{
    themeManager.setCurrentTheme(AppTheme::light);
    aiConfig.setAPIKey(QStringLiteral("sk-or-v1-0123456789abcdef"));
    for (const char *tab : {"Voice to Text", "AI Shortcuts"}) {
        SCOPED_TRACE(tab);
        open();
        window->view()->selectTab(QString::fromLatin1(tab));
        SearchableModelPicker *picker = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Searched in the current pane at each check, so a picker that appears late is still
            // found.
            picker = window->view()->currentPane()->findChild<SearchableModelPicker *>();
            return picker && picker->isVisible();
        })) << "no model picker";
        ASSERT_TRUE(clickOn(picker->panel()->trigger()));
        ASSERT_TRUE(waitUntil([&] { return picker->panel()->isOpen(); }))
            << "the picker did not open";
        // "Voice to Text" becomes model-picker-open-voice-to-text.
        screenshot(QStringLiteral("model-picker-open-")
            + QString::fromLatin1(tab).toLower().replace(u' ', u'-'));
        const auto items = picker->panel()->itemsForList().items;
        // The list may be absent, so it is checked before it is read.
        ASSERT_TRUE(items);
        QStringList ids;
        for (const HUI::FilteredActionListItem &item : *items) {
            ids << item.id;
        }
        // Exactly one: zero would mean that the fallback is missing, two that voice and transform
        // each added it.
        EXPECT_EQ(ids.count(QStringLiteral("google/gemini-3-flash-preview")), 1)
            << ids.join(u' ').toStdString();
        // removeDuplicates() returns how many it took out, so 0 means that all were different. It
        // changes the list, so it comes after the count.
        EXPECT_EQ(ids.removeDuplicates(), 0) << "a model is listed twice";
        ASSERT_TRUE(press(QStringLiteral("Escape")));
    }
}

} // namespace
