/*
 * Covers SelectPanel and SelectV2, first through plain functions that work out label, selection
 * and width, then through whole panels driven by keyboard and mouse. The tests share state with
 * the widgets through bindings: one for whether the panel is open and one for what is chosen,
 * which a test may either set or read back. Opening takes effect in the binding at once, but focus
 * moves later, so a test runs an event loop turn or waits for focus before it types into the
 * filter field. Captured log lines, the address of the item list and paint counts show that work
 * was not repeated.
 */
#include "ComponentTestSupport.h"
#include "OverlayFixture.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/FilteredActionList.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/Text.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Ids are the lower-case texts, so "Beta" has the id "beta". The order matters as well: tests
// address Alpha, Beta and Gamma as rows 0, 1 and 2.
std::vector<FilteredActionListItem> greek()
{
    std::vector<FilteredActionListItem> items;
    for (const char *name : {"Alpha", "Beta", "Gamma"}) {
        FilteredActionListItem item;
        item.id = QString::fromLatin1(name).toLower();
        item.text = QString::fromLatin1(name);
        items.push_back(item);
    }
    return items;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    // The counter only watches the widget and does not own it. Qt drops an event filter when the
    // filter object is destroyed, so a counter on the stack may go before its widget.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for others. Returning false passes the
        // event on, so the widget still paints as usual.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// Runs the event loop until the widget has focus and gives up after 2000 ms with false. Callers
// assert on the result, because keys sent to an unfocused field would make the later checks
// meaningless.
bool waitForFocus(QWidget *widget)
{
    return QTest::qWaitFor([widget] { return widget->hasFocus(); }, 2000);
}

} // namespace

TEST(SelectPanel, TriggerLabelChoiceAndWidthRules)
{
    using Mode = SelectPanelSelectionMode;
    const auto items = greek();
    // The optional separates two cases: nullopt asks for a label derived from the selection, while
    // an empty string is a fixed label that happens to be blank.
    struct Label
    {
        const char *name;
        std::optional<QString> buttonLabel;
        QStringList selected;
        Mode mode;
        QString shown;
    };
    // The prompt appears only when the selection itself is empty. With "zeta" chosen the selection
    // is not empty, but no item matches, so the label is blank and not "Select an item".
    const Label labels[] = {
        {"nothing chosen, single", std::nullopt, {}, Mode::single,
            QStringLiteral("Select an item")},
        {"nothing chosen, multiple", std::nullopt, {}, Mode::multiple,
            QStringLiteral("Select items")},
        {"an empty fixed label wins", QString(), {"beta"}, Mode::single, QString()},
        {"the items' order, not the selection's", std::nullopt, {"beta", "alpha"}, Mode::multiple,
            QStringLiteral("Alpha, Beta")},
        {"unknown ids add nothing", std::nullopt, {"zeta"}, Mode::single, QString()},
    };
    for (const Label &c : labels) {
        EXPECT_EQ(selectPanelTriggerLabel(c.buttonLabel, c.selected, items, c.mode), c.shown)
            << c.name;
    }

    using Variant = SelectPanelVariant;
    // Each case chooses "b" on top of the selection in before; after and staysOpen are what must
    // come back.
    struct Choice
    {
        const char *name;
        QStringList before;
        Mode mode;
        Variant variant;
        QStringList after;
        bool staysOpen;
    };
    // Multiple mode toggles: {"a"} becomes {"a", "b"}, and {"b", "a", "b"} loses both copies of
    // "b". Single mode replaces instead, so choosing the "b" that is already there keeps it. Of
    // these cases only single anchored closes.
    const Choice choices[] = {
        {"multiple appends", {"a"}, Mode::multiple, Variant::anchored, {"a", "b"}, true},
        {"multiple removes every occurrence", {"b", "a", "b"}, Mode::multiple, Variant::modal,
            {"a"}, true},
        {"single anchored replaces and closes", {"a"}, Mode::single, Variant::anchored, {"b"},
            false},
        {"single modal replaces and stays", {"b"}, Mode::single, Variant::modal, {"b"}, true},
    };
    for (const Choice &c : choices) {
        const SelectPanelChoice result
            = selectPanelChoose(c.before, QStringLiteral("b"), c.mode, c.variant);
        EXPECT_EQ(result.selection, c.after) << c.name;
        EXPECT_EQ(result.staysOpen, c.staysOpen) << c.name;
    }

    // The room is the container's right edge less the panel's left edge and the margin: 700 - 300
    // - 20 = 380, which caps the wanted 640. A trigger 450 wide overrides that cap, and a wanted
    // 192 fits and stays.
    EXPECT_EQ(selectPanelWidth(640, 100, 300, 700, 20), 380) << "stops 20 before the right edge";
    EXPECT_EQ(selectPanelWidth(640, 450, 300, 700, 20), 450) << "never narrower than the trigger";
    EXPECT_EQ(selectPanelWidth(std::nullopt, 100, 300, 700, 20), 100)
        << "auto: the trigger's width";
    EXPECT_EQ(selectPanelWidth(192, 100, 0, 700, 20), 192);
    EXPECT_EQ(selectPanelWidth(640, 100, 300, std::nullopt, 20), 640) << "no container";
    EXPECT_EQ(selectPanelModalWidth(HUI::OverlayWidth::xsmall), 256);
    EXPECT_EQ(selectPanelModalWidth(HUI::OverlayWidth::auto_), 480);
}

TEST(SelectPanel, KeyboardOpensFiltersAndChoosesThenTheFocusReturns)
{
    OverlayWindow w;
    Binding<bool> open(false);
    Binding<QStringList> chosen {QStringList()};
    // Capturing starts before the panel is built, so messages logged during construction are among
    // the lines checked below.
    LibraryLogCapture log;
    auto *panel = new SelectPanel(open, QStringLiteral("Select a model"), greek(), chosen);
    w.pageLayout->insertWidget(0, panel);
    nextTurn();
    QWidget *trigger = panel->trigger();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(trigger)->role(), QAccessible::ComboBox);
    trigger->setFocus(Qt::TabFocusReason);

    // The binding turns true within the key press, but the filter field gets its focus later,
    // hence the turn and the wait.
    QTest::keyClick(trigger, Qt::Key_Space);
    EXPECT_TRUE(open.get());
    nextTurn();
    QLineEdit *field = panel->list()->searchField();
    ASSERT_TRUE(waitForFocus(field));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Filter items"));
    EXPECT_EQ(trigger->accessibleDescription(), QStringLiteral("Expanded"));
    // Of the three texts only "Beta" contains "et", so one row remains and Return chooses it
    // without an arrow key first.
    QTest::keyClicks(field, QStringLiteral("et"));
    EXPECT_EQ(panel->list()->rows().size(), 1u);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.get(), QStringList {"beta"});
    EXPECT_FALSE(open.get()) << "a single anchored choice closes";
    nextTurn();
    EXPECT_TRUE(trigger->hasFocus());
    EXPECT_EQ(panel->triggerButtonLabel(), QStringLiteral("Beta"));

    // Every captured line has to match, so any other library message, or a count other than the 3
    // items handed in, fails the test.
    const QRegularExpression line(
        QStringLiteral("^⏱️ \\[SelectPanel\\] itemsForList: \\d+\\.\\dms, count=3$"));
    ASSERT_FALSE(log.lines.isEmpty());
    for (const QString &entry : log.lines) {
        EXPECT_TRUE(line.match(entry).hasMatch()) << entry.toStdString();
    }

    // Opens through the binding instead of a key. The field pointer from the first opening is used
    // again, so the list and its field must outlive a closing.
    open.set(true);
    nextTurn();
    EXPECT_EQ(field->text(), QStringLiteral("et")) << "the filter text outlives the closing";
    ASSERT_TRUE(waitForFocus(field));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(open.get());
}

TEST(SelectPanel, TogglingWithTheKeyboardKeepsTheCurrentRowAndOpeningCopiesNothing)
{
    OverlayWindow w;
    Binding<bool> open(false);
    Binding<QStringList> chosen {QStringList {}};
    auto *panel = new SelectPanel(
        open, QStringLiteral("Tags"), greek(), chosen, SelectPanelSelectionMode::multiple);
    w.pageLayout->insertWidget(0, panel);
    nextTurn();
    // Created after the panel and its first turn, so messages from construction stay out and an
    // empty log speaks for the opening alone.
    LibraryLogCapture log;
    open.set(true);
    nextTurn();
    EXPECT_TRUE(log.lines.isEmpty()) << "opening handed the list its items again";
    QLineEdit *field = panel->list()->searchField();
    ASSERT_TRUE(waitForFocus(field));
    // Keeps the address, not the contents: an equal list stored elsewhere would pass a comparison
    // by value but fails this one.
    const auto *storage = &panel->list()->items();
    // The first Down goes to row 0 and the second to row 1, so Return toggles "beta".
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.get(), QStringList {"beta"});
    EXPECT_EQ(&panel->list()->items(), storage) << "a choice handed the list a copy of the items";
    EXPECT_EQ(panel->list()->currentRow(), 1) << "the toggle moved the keyboard's row";
    EXPECT_EQ(panel->list()->listView()->model()->index(1, 0).data(Qt::CheckStateRole).toInt(),
        Qt::Checked);
    // A single Down reaches "gamma" only if the toggle left the current row at 1. The new id is
    // appended, which gives {"beta", "gamma"}.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.get(), (QStringList {"beta", "gamma"}));
    EXPECT_TRUE(open.get());
}

TEST(SelectPanel, AKeystrokeRepaintsTheListNotThePanelAroundIt)
{
    OverlayWindow w;
    Binding<bool> open(false);
    std::vector<FilteredActionListItem> items;
    for (int i = 0; i < 200; ++i) {
        FilteredActionListItem item;
        item.id = QStringLiteral("model-%1").arg(i);
        item.text = item.id;
        items.push_back(item);
    }
    auto *panel = new SelectPanel(
        open, QStringLiteral("Models"), items, Binding<QStringList>(QStringList {}));
    w.pageLayout->insertWidget(0, panel);
    nextTurn();
    open.set(true);
    QLineEdit *field = panel->list()->searchField();
    ASSERT_TRUE(waitForFocus(field));
    QWidget *surface = panel->panelContent();
    // The walk starts at the surface and climbs to the top-level window. Qt draws a widget with a
    // graphics effect together with its children, so an effect on any of them would tie the
    // surface's painting to the list's.
    for (QWidget *up = surface; up; up = up->parentWidget()) {
        EXPECT_EQ(up->graphicsEffect(), nullptr) << "an effect on " << up->metaObject()->className()
                                                 << " re-renders the whole panel at each key";
    }
    // Lets paints still pending from the opening finish before the counters are installed;
    // otherwise they would be counted as caused by the typing.
    QTest::qWait(0);
    PaintCounter around(surface);
    // An event filter sees only events sent to its own widget. The list paints in its viewport, so
    // the two counts stay apart.
    PaintCounter rows(panel->list()->listView()->viewport());
    QTest::keyClicks(field, QStringLiteral("model-1"));
    // Waiting for the rows to paint comes first: a count of 0 for the surface means something only
    // once the keys have led to painting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows.paints > 0; }, 2000));
    EXPECT_EQ(around.paints, 0);
}

TEST(SelectPanel, CancelRestoresTheOpeningSelectionAndOnlyCancelGesturesCallBack)
{
    struct Case
    {
        const char *name;
        SelectPanelVariant variant;
        // How the panel is left after two clicks.
        std::function<void(OverlayWindow &, SelectPanel *)> leave;
        bool cancels;
    };
    // A click outside appears twice with opposite results: on the backdrop of a modal panel it
    // cancels, while beside an anchored one it closes and keeps the choice.
    const Case cases[] = {
        {"Cancel button", SelectPanelVariant::anchored,
            [](OverlayWindow &, SelectPanel *panel) { panel->handleCancel(); }, true},
        {"modal backdrop", SelectPanelVariant::modal,
            [](OverlayWindow &w, SelectPanel *) { w.clickAt(QPoint(5, 495)); }, true},
        {"anchored click outside", SelectPanelVariant::anchored,
            [](OverlayWindow &w, SelectPanel *) { w.clickAt(QPoint(690, 490)); }, false},
        {"Save", SelectPanelVariant::anchored,
            [](OverlayWindow &, SelectPanel *panel) { panel->handleSave(); }, false},
    };
    for (const Case &c : cases) {
        // Window, bindings and counter are made anew for each case, so a selection or a cancel
        // count cannot carry over.
        OverlayWindow w;
        Binding<bool> open(false);
        Binding<QStringList> chosen {QStringList {"alpha"}};
        int cancels = 0;
        SelectPanelOptions options;
        options.variant = c.variant;
        options.onCancel = [&] { ++cancels; };
        auto *panel = new SelectPanel(open, QStringLiteral("Tags"), greek(), chosen,
            SelectPanelSelectionMode::multiple, std::nullopt, options);
        w.pageLayout->insertWidget(0, panel);
        nextTurn();
        open.set(true);
        nextTurn();
        // Starting from {"alpha"}, choosing row 1 adds "beta" and choosing row 0 removes "alpha",
        // which leaves {"beta"}. Since this is already in the binding, a cancel has to write the
        // opening selection back.
        panel->list()->choose(1);
        panel->list()->choose(0);
        EXPECT_EQ(chosen.get(), QStringList {"beta"}) << c.name << ": written at each click";
        EXPECT_TRUE(open.get()) << c.name << ": multiple stays open";
        c.leave(w, panel);
        EXPECT_FALSE(open.get()) << c.name;
        EXPECT_EQ(cancels, c.cancels ? 1 : 0) << c.name;
        EXPECT_EQ(chosen.get(), c.cancels ? QStringList {"alpha"} : QStringList {"beta"}) << c.name;
    }
}

TEST(SelectPanel, ModalFooterFollowsModeAndCallbacks)
{
    struct Case
    {
        const char *name;
        SelectPanelVariant variant;
        SelectPanelSelectionMode mode;
        bool withCancel;
        bool footer;
    };
    const Case cases[] = {
        {"modal single: one Save", SelectPanelVariant::modal, SelectPanelSelectionMode::single,
            false, true},
        {"modal multiple: none", SelectPanelVariant::modal, SelectPanelSelectionMode::multiple,
            false, false},
        {"anchored: none", SelectPanelVariant::anchored, SelectPanelSelectionMode::single, false,
            false},
        {"with onCancel: Cancel and Save", SelectPanelVariant::anchored,
            SelectPanelSelectionMode::multiple, true, true},
    };
    for (const Case &c : cases) {
        Binding<bool> open(false);
        Binding<QStringList> chosen {QStringList()};
        SelectPanelOptions options;
        options.variant = c.variant;
        if (c.withCancel) {
            options.onCancel = [] {};
        }
        // This panel is never shown, so isVisible() would be false throughout. isHidden() still
        // tells whether a part was itself hidden.
        SelectPanel panel(
            open, QStringLiteral("T"), greek(), chosen, c.mode, std::nullopt, options);
        EXPECT_EQ(!panel.footer()->isHidden(), c.footer) << c.name;
        // Only direct children are counted, so widgets inside a button do not add to the number: 2
        // with a cancel callback, 1 for the lone Save, 0 without a footer.
        EXPECT_EQ(
            panel.footer()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(),
            c.footer ? (c.withCancel ? 2 : 1) : 0)
            << c.name;
        EXPECT_EQ(!panel.closeButton()->isHidden(), c.variant == SelectPanelVariant::modal)
            << c.name;
    }
}

TEST(SelectV2, RowsWriteTheirValueOnlyWhenChosenAndTheMenuIsAtLeast120Wide)
{
    OverlayWindow w;
    Binding<double> width(2.0);
    int writes = 0;
    width.observe(&w.window, [&] { ++writes; });
    SelectV2<double> select(width, new Text(QStringLiteral("W")));
    select.option(1.0, new Text(QStringLiteral("1")))
        .option(2.0, new Text(QStringLiteral("2")))
        .divider();
    // A row of another value type: never checked, never written, still closes.
    select.widget()->addRow(new SelectV2Option(
        QVariant::fromValue(QStringLiteral("x")), new Text(QStringLiteral("x"))));
    w.pageLayout->insertWidget(0, select.widget());
    nextTurn();
    // The trigger is narrower than 120, so the first menu width must come from the lower limit. An
    // explicit 140 then takes its place.
    EXPECT_LT(select.widget()->trigger()->width(), 120);
    EXPECT_EQ(select.widget()->menuWidth(), 120);
    select.dropdownWidth(140);
    EXPECT_EQ(select.widget()->menuWidth(), 140);

    QWidget *trigger = select.widget()->trigger();
    trigger->setFocus(Qt::TabFocusReason);
    QTest::keyClick(trigger, Qt::Key_Down);
    ASSERT_TRUE(select.widget()->isOpen());
    nextTurn();
    EXPECT_EQ(select.widget()->menu()->width(), 140);
    // The divider is not a SelectV2Option, so three rows are found: 1.0, 2.0 and the text row. The
    // bound 2.0 checks the second.
    const auto rows = select.widget()->menu()->findChildren<SelectV2Option *>();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0]->isSelected());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_FALSE(rows[2]->isSelected());
    EXPECT_EQ(writes, 0) << "opening writes nothing";

    // Down moves from the first row to the second, which already holds the bound 2.0. Choosing it
    // leaves the value alone but still counts as one write.
    rows[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_TRUE(rows[1]->hasFocus());
    QTest::keyClick(rows[1], Qt::Key_Return);
    EXPECT_EQ(writes, 1) << "the chosen row writes, also its current value";
    EXPECT_FALSE(select.widget()->isOpen());

    // The row pointers from the first opening are used again, so the options must survive a
    // closing. The text row cannot supply a double, so the count stays at 1 and the width at 2.0.
    select.widget()->setOpen(true);
    nextTurn();
    QTest::mouseClick(rows[2], Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(select.widget()->isOpen()) << "a row of another type still closes";
    EXPECT_EQ(width.get(), 2.0);

    SelectV2Option outside(QVariant::fromValue(1.0), new Text(QStringLiteral("1")));
    EXPECT_EQ(outside.context(), nullptr) << "outside a menu a row has no context";
}
