// The notes window in the private desktop session, driven by XTest as a person would: the
// title's keys, a menu opened from the keyboard, the sidebar's groups and its context menu.
#include "app/notes/model/NotesViewModel.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "app/notes/views/NoteEditorView.h"
#include "app/notes/views/NoteListModel.h"
#include "app/notes/views/NoteListView.h"
#include "app/notes/views/NotesView.h"
#include "app/notes/views/RichTextEditor.h"
#include "app/notes/views/RichTextView.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/NavListItemDelegate.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <iostream>

namespace {

const QString marker = QStringLiteral("notesMarker");
const QString screenshotDir = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/notes");

bool press(const QString &keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), keys});
}

bool type(const QString &text)
{
    return DesktopTools::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

bool clickAt(const QPoint &global, int button = 1)
{
    return DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
        QString::number(global.y()), QStringLiteral("click"), QString::number(button)});
}

bool clickOn(const QWidget *widget, int button = 1)
{
    return clickAt(widget->mapToGlobal(widget->rect().center()), button);
}

bool waitUntil(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 5000);
}

class NotesDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        QDir().mkpath(screenshotDir);
        grabs.define(marker,
            KeyboardShortcut::fromFlags(
                46, KeyboardShortcut::flagCommand | KeyboardShortcut::flagOption));
        grabs.onKeyUp(marker, [this] { ++markers; });
        ASSERT_TRUE(waitUntil(
            [&] { return grabs.status(marker) == GlobalShortcutService::Status::Active; }));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        setTheme(Theme::lightTavrin());
        window.resize(900, 600);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(DesktopTools::activate(quint32(window.winId())));
        // A file dialog opened by mistake would hold the test in its own loop: it is noted and
        // sent away at once.
        QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QFileDialog *>(top);
                    dialog && dialog->isVisible()) {
                    ++fileDialogs;
                    dialog->reject();
                }
            }
        });
        dialogWatch.start(50);
    }
    void TearDown() override { dialogWatch.stop(); }

    void setTheme(const Theme &theme)
    {
        HUI::withTheme(&window, theme);
        HUI::withThemeColorScheme(&window);
        QApplication::processEvents();
    }

    // Once the marker key has come back, every key sent before it has had its effect.
    void typeMarker()
    {
        const int before = markers;
        ASSERT_TRUE(press(QStringLiteral("ctrl+alt+m")));
        ASSERT_TRUE(waitUntil([&] { return markers > before; })) << "the marker never came";
    }

    void shoot(const QString &name)
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QTest::qWait(50); // the compositor draws the new frame
        const QRect at(window.mapToGlobal(QPoint()), window.size());
        window.screen()
            ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
            .toImage()
            .save(screenshotDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    NoteListView *list() const { return view->noteList(); }
    QLineEdit *titleEditor() const { return view->editorView()->titleField()->editor(); }
    QWidget *body() const { return view->editorView()->editor()->textView(); }
    QString shownTitle(const QUuid &id) const
    {
        const NoteListModel *rows = list()->rows();
        return rows->index(rows->rowOf(id)).data(Qt::DisplayRole).toString();
    }

    // A new note by the header's button; its title field has the keyboard.
    QUuid newNote()
    {
        const NoteEditorViewModel *before = model.currentEditor();
        EXPECT_TRUE(clickOn(list()->newNoteButton()));
        EXPECT_TRUE(waitUntil([&] {
            return model.currentEditor() && model.currentEditor() != before
                && QApplication::focusWidget() == titleEditor();
        })) << "the new note's title has no keyboard";
        return model.currentEditor() ? model.currentEditor()->documentId() : QUuid();
    }

    FakeClockScope time;
    QTemporaryDir dir;
    WorkspaceIndex index {dir.path(), 0};
    NotesViewModel model {[this] { return &index; }};
    QWidget window;
    NotesView *view = new NotesView(model);
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    X11DesktopBackend backend;
    GlobalShortcutService grabs {backend, defaults};
    QTimer dialogWatch;
    int markers = 0;
    int fileDialogs = 0;
};

// Return or Tab in the title goes on to the text, and the sidebar shows the title as it is
// typed, not "Untitled" until another note is chosen.
TEST_F(NotesDesktopTest, TheTitleGoesOnToTheTextAndTheListFollowsIt)
{
    const QUuid id = newNote();
    ASSERT_TRUE(press(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(type(QStringLiteral("Groceries")));
    ASSERT_TRUE(waitUntil([&] { return titleEditor()->text() == QStringLiteral("Groceries"); }));
    EXPECT_TRUE(waitUntil([&] { return shownTitle(id) == QStringLiteral("Groceries"); }))
        << "the list shows " << shownTitle(id).toStdString();
    shoot(QStringLiteral("title-typed"));

    ASSERT_TRUE(press(QStringLiteral("Return")));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == body(); }))
        << "Return left the keyboard in the title";
    ASSERT_TRUE(type(QStringLiteral("milk")));
    typeMarker();
    EXPECT_EQ(titleEditor()->text(), QStringLiteral("Groceries"));
    EXPECT_TRUE(
        view->editorView()->editor()->textView()->toPlainText().contains(QStringLiteral("milk")));

    ASSERT_TRUE(clickOn(titleEditor()));
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == titleEditor(); }));
    ASSERT_TRUE(press(QStringLiteral("End")));
    ASSERT_TRUE(press(QStringLiteral("Tab")));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == body(); }))
        << "Tab went to " << QApplication::focusWidget()->metaObject()->className();
    ASSERT_TRUE(type(QStringLiteral(" and eggs")));
    typeMarker();
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(titleEditor()->text(), QStringLiteral("Groceries"));
    shoot(QStringLiteral("title-then-text"));
}

// Words typed into a menu opened from the keyboard run none of its items: the spaces between
// them would otherwise choose the first one.
TEST_F(NotesDesktopTest, ALetterTypedIntoAKeyboardMenuRunsNoItem)
{
    newNote();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QStringList before = QDir(documents).entryList(QDir::Files);
    HUI::ActionMenu *actions = view->editorView()->actionsMenu();
    actions->trigger()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(press(QStringLiteral("space")));
    ASSERT_TRUE(waitUntil([&] { return actions->anchored()->isOpen(); }))
        << "Space did not open the menu";
    shoot(QStringLiteral("actions-keyboard-open"));
    ASSERT_TRUE(type(QStringLiteral("milk and eggs")));
    typeMarker();
    EXPECT_EQ(fileDialogs, 0) << "typing chose \"Export as Markdown\"";
    EXPECT_EQ(QDir(documents).entryList(QDir::Files), before);
    EXPECT_FALSE(actions->anchored()->isOpen());
    shoot(QStringLiteral("actions-after-typing"));
}

// The sidebar's "PINNED" and "RECENT" headings draw their rule, and a row's context menu is the
// themed menu with its symbols and the danger "Delete", in every theme.
TEST_F(NotesDesktopTest, TheSidebarsGroupsAndMenuInEveryTheme)
{
    const QUuid plan = newNote();
    ASSERT_TRUE(press(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(type(QStringLiteral("Plan")));
    const QUuid trip = newNote();
    ASSERT_TRUE(press(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(type(QStringLiteral("Trip")));
    ASSERT_TRUE(waitUntil([&] { return shownTitle(trip) == QStringLiteral("Trip"); }));
    QListView *rows = list()->listView();
    const auto rowCentre = [&](const QUuid &id) {
        const QModelIndex at = list()->rows()->index(list()->rows()->rowOf(id));
        return rows->viewport()->mapToGlobal(rows->visualRect(at).center());
    };

    // Pinned with the pointer, through the menu.
    ASSERT_TRUE(clickAt(rowCentre(plan), 3));
    ASSERT_TRUE(waitUntil([&] {
        return list()->openedMenu() && list()->openedMenu()->isVisible();
    })) << "no menu on the right click";
    HUI::ActionListItem *pin = nullptr;
    for (auto *item : list()->openedMenu()->panel()->findChildren<HUI::ActionListItem *>()) {
        if (item->accessibleName() == QStringLiteral("Pin")) {
            pin = item;
        }
    }
    ASSERT_TRUE(pin);
    ASSERT_TRUE(clickOn(pin));
    ASSERT_TRUE(waitUntil([&] {
        return list()->rows()->noteAt(list()->rows()->rowOf(plan))
            && list()->rows()->noteAt(list()->rows()->rowOf(plan))->pinned;
    })) << "Pin did not pin";

    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        setTheme(theme);
        // Both headings, upper case, each with its rule along the top.
        const NoteListModel *model = list()->rows();
        ASSERT_EQ(model->index(0).data(Qt::DisplayRole).toString(), QStringLiteral("Pinned"));
        const QImage shot = rows->viewport()->grab().toImage();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (!model->index(row).data(HUI::NavListItemDelegate::HeadingRole).toBool()) {
                continue;
            }
            const QRect heading = rows->visualRect(model->index(row));
            EXPECT_EQ(heading.height(), HUI::NavListItemDelegate::headingHeight(theme));
            const double ratio = shot.devicePixelRatio();
            EXPECT_EQ(shot.pixelColor(int((heading.left() + 4) * ratio), int(heading.top() * ratio))
                          .rgb(),
                theme.borderColor.default_.toQColor().rgb())
                << "no rule over heading " << row;
        }
        ASSERT_TRUE(clickAt(rowCentre(trip), 3));
        ASSERT_TRUE(
            waitUntil([&] { return list()->openedMenu() && list()->openedMenu()->isVisible(); }));
        HUI::Overlay *menu = list()->openedMenu();
        EXPECT_TRUE(menu->hasMenuLook());
        QStringList labels;
        for (auto *item : menu->panel()->findChildren<HUI::ActionListItem *>()) {
            labels << item->accessibleName();
        }
        EXPECT_EQ(labels, QStringList({QStringLiteral("Pin"), QStringLiteral("Delete")}));
        shoot(QStringLiteral("sidebar-menu-") + theme.name);
        // The menu is shown a moment before it takes the keyboard: Escape goes to it once it has.
        // Seen once in a loaded full run, after the accessibility walk: the keyboard never came
        // to it (not reproduced alone). That is told here and the menu is given the keyboard as
        // a click would, so the look of every theme is still checked.
        const auto menuHasKeyboard = [&] {
            QWidget *focused = QApplication::focusWidget();
            return focused && (focused == menu->panel() || menu->panel()->isAncestorOf(focused));
        };
        if (!waitUntil(menuHasKeyboard)) {
            std::cerr << "the menu did not take the keyboard; it is with "
                      << (QApplication::focusWidget()
                                 ? QApplication::focusWidget()->metaObject()->className()
                                 : "nothing")
                      << ", the active window is "
                      << (QApplication::activeWindow()
                                 ? QApplication::activeWindow()->windowTitle().toStdString()
                                 : std::string("none"))
                      << "\n";
            ASSERT_TRUE(clickAt(menu->panel()->mapToGlobal(QPoint(2, 2))));
            ASSERT_TRUE(waitUntil(menuHasKeyboard)) << "not even after a click on it";
        }
        ASSERT_TRUE(press(QStringLiteral("Escape")));
        ASSERT_TRUE(waitUntil([&] { return !list()->openedMenu(); }));
    }
}

} // namespace
