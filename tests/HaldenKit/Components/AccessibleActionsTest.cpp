// What a screen reader can do with HaldenKit's controls and windows: the first action of every
// Pressable does what a click does, and a plain top-level widget is a window named by its title.
#include "OverlayFixture.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

QAccessibleActionInterface *actionsOf(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->actionInterface() : nullptr;
}

} // namespace

TEST(AccessibleActions, TheFirstActionOfEachPressableKindIsItsClick)
{
    QWidget window;
    int clicks = 0;
    auto *button = new Button(
        QStringLiteral("Save"), [&] { ++clicks; }, &window);
    bool checked = false;
    auto *checkbox = new Checkbox(
        Binding<bool>([&] { return checked; }, [&](bool on) { checked = on; }), &window);
    auto *row = new NavListItem(QStringLiteral("General"), 0, false, &window);
    int rowRuns = 0;
    row->action([&] { ++rowRuns; });
    struct Case
    {
        const char *name;
        QWidget *widget;
        QString action;
        std::function<int()> effect;
    };
    const Case cases[] = {
        {"push button", button, QAccessibleActionInterface::pressAction(), [&] { return clicks; }},
        {"check box", checkbox, QAccessibleActionInterface::toggleAction(),
            [&] { return int(checked); }},
        {"sidebar row", row, QAccessibleActionInterface::pressAction(), [&] { return rowRuns; }},
    };
    for (const Case &c : cases) {
        QAccessibleActionInterface *actions = actionsOf(c.widget);
        ASSERT_NE(actions, nullptr) << c.name;
        ASSERT_FALSE(actions->actionNames().isEmpty()) << c.name;
        EXPECT_EQ(actions->actionNames().first(), c.action) << c.name;
        const int before = c.effect();
        actions->doAction(actions->actionNames().first());
        EXPECT_EQ(c.effect(), before + 1) << c.name << ": the action did what a click does";
    }
}

TEST(AccessibleActions, ADisabledPressableOffersNoClick)
{
    int clicks = 0;
    Button button(QStringLiteral("Save"), [&] { ++clicks; });
    button.setEnabled(false);
    QAccessibleActionInterface *actions = actionsOf(&button);
    ASSERT_NE(actions, nullptr);
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 0);
}

// A handle only the pointer drags is a label to a screen reader: no press that does nothing.
TEST(AccessibleActions, APressableShownAsALabelOffersNoClick)
{
    Button handle(QStringLiteral("Drag me"), [] {});
    setAccessibleRole(&handle, QAccessible::StaticText);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&handle);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::StaticText);
    QAccessibleActionInterface *actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST(AccessibleActions, PlainTopLevelWidgetsAreWindowsOrDialogsNamedByTheirTitle)
{
    // Any HaldenKit control installs the interfaces.
    Button installs(QStringLiteral("x"), {});
    class Window : public QWidget
    {
    };
    class Sheet : public QDialog
    {
    };
    Window window;
    window.setWindowTitle(QStringLiteral("Tavrin Settings"));
    Sheet sheet;
    sheet.setWindowTitle(QStringLiteral("Edit Snippet"));
    QWidget child(&window);
    struct Case
    {
        const char *name;
        QWidget *widget;
        QAccessible::Role role;
        QString title;
    };
    const Case cases[] = {
        {"window", &window, QAccessible::Window, QStringLiteral("Tavrin Settings")},
        {"dialog", &sheet, QAccessible::Dialog, QStringLiteral("Edit Snippet")},
        {"a widget inside", &child, QAccessible::Client, QString()},
    };
    for (const Case &c : cases) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(face->role(), c.role) << c.name;
        EXPECT_EQ(face->text(QAccessible::Name), c.title) << c.name;
    }
}

// A form's label names the part a screen reader lands on, and the composite around it is no
// Tab stop of its own.
// The field is the first HaldenKit widget made: no control has been made before the label names
// it.
TEST(AccessibleActions, AFormLabelNamesTheFocusedPartOfItsControl)
{
    QWidget window;
    QString value;
    Binding<QString> text([&] { return value; }, [&](const QString &v) { value = v; });
    auto *input = new TextInput(QStringLiteral("sk-or-..."), text);
    auto *inputForm = new FormControl(input, QStringLiteral("API Key"), &window);
    auto *select = new Select(text, std::nullopt);
    select->addOption(QStringLiteral("Light"), QStringLiteral("light"));
    auto *selectForm = new FormControl(select, QStringLiteral("Theme"), &window);
    Q_UNUSED(inputForm);
    Q_UNUSED(selectForm);

    QAccessibleInterface *wrapper = QAccessible::queryAccessibleInterface(input);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_FALSE(wrapper->state().focusable) << "the field inside is the stop";
    QAccessibleInterface *editor = QAccessible::queryAccessibleInterface(input->focusProxy());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->state().focusable);
    EXPECT_EQ(editor->text(QAccessible::Name), QStringLiteral("API Key"));

    QAccessibleInterface *trigger = QAccessible::queryAccessibleInterface(select->trigger());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->role(), QAccessible::ComboBox);
    EXPECT_EQ(trigger->text(QAccessible::Name), QStringLiteral("Theme"));
}

// The triggers of menus, selects and pickers run nothing of their own: the overlay around them
// turns a click into opening. A screen reader's press went to the empty action and opened
// nothing; it now opens and closes as a click does.
TEST(AccessibleActions, AnOverlaysTriggerOpensAndClosesFromItsPress)
{
    QWidget window;
    Binding<QString> theme(QStringLiteral("light"));
    auto *select = new Select(theme, std::nullopt, &window);
    select->addOption(QStringLiteral("Light"), QStringLiteral("light"));
    Binding<double> width(2.0);
    SelectV2<double> stroke(width, new Text(QStringLiteral("2 pt")), &window);
    stroke.option(2.0, new Text(QStringLiteral("2 pt")));
    Binding<bool> panelOpen(false);
    Binding<QStringList> chosen(QStringList {});
    auto *panel = new SelectPanel(panelOpen, QStringLiteral("Select a model"), {}, chosen,
        SelectPanelSelectionMode::single, std::nullopt, {}, &window);
    Binding<bool> menuOpen(false);
    auto *menu = new ActionMenu(menuOpen, QStringLiteral("Actions"), new ActionList, &window);
    struct Case
    {
        const char *name;
        QWidget *trigger;
        std::function<bool()> isOpen;
    };
    const Case cases[] = {
        {"select", select->trigger(), [&] { return select->isOpen(); }},
        {"generic select", stroke.widget()->trigger(), [&] { return stroke.widget()->isOpen(); }},
        {"select panel", panel->trigger(), [&] { return panelOpen.get(); }},
        {"action menu", menu->button(), [&] { return menuOpen.get(); }},
    };
    for (const Case &c : cases) {
        QAccessibleActionInterface *actions = actionsOf(c.trigger);
        ASSERT_NE(actions, nullptr) << c.name;
        ASSERT_FALSE(actions->actionNames().isEmpty()) << c.name;
        actions->doAction(actions->actionNames().first());
        EXPECT_TRUE(c.isOpen()) << c.name << ": the press opened it";
        actions->doAction(actions->actionNames().first());
        EXPECT_FALSE(c.isOpen()) << c.name << ": a second press closed it";
    }
}

// An anchor with an action of its own (the emoji tile opens its picker itself) runs it once per
// press, as a click does; an overlay that is gone takes its press with it.
TEST(AccessibleActions, AnAnchorsOwnActionRunsOncePerPress)
{
    QWidget window;
    int runs = 0;
    auto *tile = new Button(QStringLiteral("Choose emoji"), [&] { ++runs; });
    Binding<bool> open(false);
    auto *overlay = new AnchoredOverlay(open, tile, new QWidget, &window);
    QAccessibleActionInterface *actions = actionsOf(tile);
    ASSERT_NE(actions, nullptr);
    actions->doAction(actions->actionNames().first());
    EXPECT_EQ(runs, 1);
    tile->setParent(&window);
    delete overlay;
    actions = actionsOf(tile);
    ASSERT_NE(actions, nullptr);
    actions->doAction(actions->actionNames().first());
    EXPECT_EQ(runs, 2) << "the plain click once the overlay is gone";
}

// The generic select's rows are the caller's painted content: they read as the texts in it, in a
// menu named as the select is, so the menu a press opens is one a screen reader can read.
TEST(AccessibleActions, AGenericSelectsMenuIsANamedMenuOfNamedItems)
{
    QWidget window;
    Binding<double> width(2.0);
    SelectV2<double> stroke(width, new Text(QStringLiteral("2 pt")), &window);
    auto *sample = new QWidget;
    new Text(QStringLiteral("4 pt"), sample);
    stroke.option(2.0, new Text(QStringLiteral("2 pt"))).option(4.0, sample);
    stroke.widget()->setAccessibleName(QStringLiteral("Stroke width"));
    stroke.widget()->setOpen(true);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(stroke.widget()->menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("Stroke width"));
    QStringList names;
    for (SelectV2Option *row : stroke.widget()->menu()->findChildren<SelectV2Option *>()) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        names << item->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("2 pt"), QStringLiteral("4 pt")}));
}

// A menu opened by the pointer put the focus on the panel that holds it: an unnamed, focusable
// filler in the window's tree, which a screen reader announced as nothing. The focus is on the
// named menu, and the panel is no stop of its own.
TEST(AccessibleActions, AMenuOpenedByAClickHoldsTheFocusOnTheNamedMenu)
{
    OverlayWindow w;
    Binding<QString> theme(QStringLiteral("light"));
    auto *select = new Select(theme, std::nullopt);
    select->addOption(QStringLiteral("Light"), QStringLiteral("light"))
        .addOption(QStringLiteral("Dark"), QStringLiteral("dark"));
    w.pageLayout->insertWidget(0, new FormControl(select, QStringLiteral("Theme")));
    Binding<double> width(2.0);
    SelectV2<double> stroke(width, new Text(QStringLiteral("2 pt")));
    stroke.option(2.0, new Text(QStringLiteral("2 pt")))
        .option(4.0, new Text(QStringLiteral("4 pt")));
    stroke.widget()->setAccessibleName(QStringLiteral("Stroke width"));
    w.pageLayout->insertWidget(0, stroke.widget());
    Binding<bool> menuOpen(false);
    auto *menu = new ActionMenu(menuOpen, QStringLiteral("Actions"), new ActionList);
    w.pageLayout->insertWidget(0, menu);
    QCoreApplication::processEvents();
    struct Case
    {
        const char *name;
        QWidget *trigger;
        QString menuName;
        std::function<HUI::Overlay *()> overlay;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"select", select->trigger(), QStringLiteral("Theme"),
            [&] { return select->anchored()->overlay(); }, [&] { select->setOpen(false); }},
        {"generic select", stroke.widget()->trigger(), QStringLiteral("Stroke width"),
            [&] { return stroke.widget()->anchored()->overlay(); },
            [&] { stroke.widget()->setOpen(false); }},
        {"action menu", menu->trigger(), QStringLiteral("Actions"),
            [&] { return menu->anchored()->overlay(); }, [&] { menuOpen.set(false); }},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(c.trigger, Qt::LeftButton);
        QCoreApplication::processEvents();
        HUI::Overlay *overlay = c.overlay();
        ASSERT_TRUE(overlay->isMounted()) << c.name << ": the click opened it";
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << c.name;
        EXPECT_TRUE(overlay->panel()->isAncestorOf(focus)) << c.name << ": the focus is inside";
        QAccessibleInterface *held = QAccessible::queryAccessibleInterface(focus);
        ASSERT_NE(held, nullptr) << c.name;
        EXPECT_EQ(held->role(), QAccessible::PopupMenu) << c.name;
        EXPECT_EQ(held->text(QAccessible::Name), c.menuName) << c.name;
        EXPECT_TRUE(held->state().focused) << c.name;
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(overlay->panel());
        ASSERT_NE(panel, nullptr) << c.name;
        EXPECT_FALSE(panel->state().focusable) << c.name << ": the panel is no stop of its own";
        QTest::keyClick(focus, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(overlay->isMounted()) << c.name << ": Escape in the menu closes it";
        c.close();
        QCoreApplication::processEvents();
    }
}
