#include "ComponentTestSupport.h"

#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace HUI;

namespace {

const Theme &light()
{
    return Theme::default_();
}

// A window with a field before the list and a button after it, active, for keyboard tests.
struct KeyboardFixture
{
    QWidget window;
    QLineEdit *before = new QLineEdit;
    NavList *list = new NavList;
    QPushButton *after = new QPushButton(QStringLiteral("After"));
    QList<NavListItem *> rows;
    QList<int> runs;

    explicit KeyboardFixture(int count, int selected = 0)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(list);
        layout->addWidget(after);
        for (int i = 0; i < count; ++i) {
            auto *row = new NavListItem(QStringLiteral("Row %1").arg(i));
            runs << 0;
            row->selected(i == selected).action([this, i] { ++runs[i]; });
            rows << row;
            list->addItem(row);
        }
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QCoreApplication::processEvents();
    }

    int focusedRow() const
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i]->hasFocus()) {
                return i;
            }
        }
        return -1;
    }

    void key(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(NavList, RowsAre32HighFromTheTopWithLabelsWhereTheIndentAndIconPutThem)
{
    struct Case
    {
        const char *name;
        int depth;
        bool icon;
        double labelX;
    };
    const Case cases[] = {
        {"plain", 0, false, 27},
        {"with icon", 0, true, 59},
        {"depth 2", 2, false, 27 + 44},
        {"depth 2 with icon", 2, true, 59 + 44},
        {"negative depth", -3, false, 27},
    };
    NavList list;
    QList<NavListItem *> rows;
    for (const Case &c : cases) {
        auto *row = new NavListItem(QString::fromUtf8(c.name), c.depth);
        if (c.icon) {
            row->leadingIcon(QStringLiteral("gear"));
        }
        rows << row;
        list.addItem(row);
    }
    showLaidOut(&list, {260, 400});
    for (int i = 0; i < rows.size(); ++i) {
        const Case &c = cases[i];
        NavListItem *row = rows[i];
        EXPECT_EQ(row->mapTo(&list, QPoint()).y(), 8 + 32 * i) << c.name;
        EXPECT_EQ(row->height(), 32) << c.name;
        const NavListItemGeometry g
            = navListItemGeometry(light(), rows[i]->currentLook(), QRectF(row->rect()));
        EXPECT_DOUBLE_EQ(g.label.left(), c.labelX) << c.name;
        EXPECT_DOUBLE_EQ(g.bar.left(), 8) << c.name;
        EXPECT_DOUBLE_EQ(g.bar.width(), 3) << c.name;
    }
}

// A pane as wide as its rows ask shows every label whole, also once that row is selected and
// its label turns semibold, and when a layout asked before the row had all its parts.
TEST(NavList, ARowAsWideAsItAsksShowsItsWholeLabelWhenSelected)
{
    for (const QString &label : {QStringLiteral("AI Shortcuts"), QStringLiteral("Appearance")}) {
        NavListItem item(label);
        const int bare = item.sizeHint().width();
        item.leadingIcon(QStringLiteral("sparkles")).trailingText(QStringLiteral("3"));
        const int width = item.sizeHint().width();
        EXPECT_GT(width, bare) << label.toStdString();
        item.selected(true);
        const NavListItemGeometry g
            = navListItemGeometry(light(), item.currentLook(), QRectF(0, 0, width, 32));
        const double semibold = QFontMetricsF(navListItemFont(light(), NavListItemState::selected))
                                    .horizontalAdvance(label);
        EXPECT_GE(g.label.width(), std::ceil(semibold)) << label.toStdString();
    }
}

// A list squeezed narrower than a row's insets (a collapsing pane, a window being sized)
// still paints: no part of the row gets a negative size.
TEST(NavList, RowsNarrowerThanTheirInsetsPaintWithEmptyParts)
{
    NavListItemLook look;
    look.label = QStringLiteral("Selected");
    look.leadingIcon = QStringLiteral("gear");
    look.trailingText = QStringLiteral("12");
    look.hasSubNav = true;
    look.state = NavListItemState::selected;
    for (const QSizeF size : {QSizeF(0, 32), QSizeF(6, 32), QSizeF(11, 32), QSizeF(40, 2)}) {
        const QRectF row(QPointF(), size);
        const NavListItemGeometry g = navListItemGeometry(light(), look, row);
        for (const QRectF &part : {g.bar, g.background, g.label}) {
            EXPECT_GE(part.width(), 0) << size.width() << "x" << size.height();
            EXPECT_GE(part.height(), 0) << size.width() << "x" << size.height();
        }
        QImage image(40, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintNavListItem(painter, light(), look, row);
    }
}

// A row draws its label from the shaping it measured it with; the pixels are those of Qt's own
// calls: the label elided to the room the geometry gives it and drawn in that rectangle.
TEST(NavList, LabelsDrawAsQtsElidedDrawTextWould)
{
    struct Case
    {
        const char *name;
        QString label;
        int width;
        NavListItemState state;
        bool icon;
        int depth;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Note 17"), 260, NavListItemState::default_, false, 0},
        {"selected semibold", QStringLiteral("AI Shortcuts"), 260, NavListItemState::selected, true,
            0},
        {"active at depth 2", QStringLiteral("Appearance"), 260, NavListItemState::active, true, 2},
        {"cut short", QStringLiteral("A label far too long for a narrow sidebar row"), 150,
            NavListItemState::default_, true, 0},
        {"cut short selected", QStringLiteral("Clipboard history and snippets"), 120,
            NavListItemState::selected, false, 0},
        {"accents and emoji", QStringLiteral("Caf\u00e9 r\u00e9sum\u00e9 \U0001F4DD"), 260,
            NavListItemState::default_, false, 0},
        {"right to left", QStringLiteral("\u05e9\u05dc\u05d5\u05dd notes"), 260,
            NavListItemState::default_, false, 0},
        {"tab and line feed", QStringLiteral("Two\tparts\nlines"), 260, NavListItemState::default_,
            false, 0},
    };
    for (const Case &c : cases) {
        NavListItemLook look;
        look.label = c.label;
        look.state = c.state;
        look.depth = c.depth;
        if (c.icon) {
            look.leadingIcon = QStringLiteral("gear");
        }
        const QRectF row(0, 0, c.width, 32);
        auto render = [&](const NavListItemLook &shown, bool drawLabel) {
            QImage image(c.width, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            paintNavListItem(painter, light(), shown, row);
            if (drawLabel) {
                // The room a label gets is what a label wider than any row is held to.
                NavListItemLook widest = look;
                widest.label = c.label.repeated(40);
                const QRectF room = navListItemGeometry(light(), widest, row).label;
                const QFont font = navListItemFont(light(), c.state);
                const QFontMetricsF metrics(font);
                const QRectF box(room.left(), room.top(),
                    qMin(std::ceil(metrics.horizontalAdvance(c.label)), room.width()),
                    room.height());
                painter.setFont(font);
                painter.setPen(light().fgColor.default_.toQColor());
                painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                    metrics.elidedText(c.label, Qt::ElideRight, box.width() + 0.5));
            }
            return image;
        };
        NavListItemLook bare = look;
        bare.label.clear();
        EXPECT_EQ(render(look, false), render(bare, true)) << c.name;
    }
}

TEST(NavList, StateColoursAndSelectedIgnoresHoverAndPress)
{
    const auto &invisible = light().components.button.invisible.bgColor;
    const QColor bar = overWhite(light().borderColor.accent.emphasis);
    struct Case
    {
        const char *name;
        bool selected, hovered, pressed;
        QColor background;
        bool showsBar;
    };
    const Case cases[] = {
        {"rest", false, false, false, QColor(Qt::white), false},
        {"hovered", false, true, false, overWhite(invisible.hover), false},
        {"pressed", false, true, true, overWhite(invisible.active), false},
        {"selected", true, false, false, overWhite(invisible.active), true},
        {"selected hovered", true, true, false, overWhite(invisible.active), true},
        {"selected pressed", true, true, true, overWhite(invisible.active), true},
    };
    for (const Case &c : cases) {
        NavListItemLook look;
        look.label = QStringLiteral("General");
        look.state = c.selected ? NavListItemState::selected : NavListItemState::default_;
        look.hovered = c.hovered;
        look.pressed = c.pressed;
        QImage image(240, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintNavListItem(painter, light(), look, QRectF(0, 0, 240, 32));
        painter.end();
        EXPECT_LE(colourDistance(image.pixelColor(200, 16), c.background), 2) << c.name;
        EXPECT_EQ(colourDistance(image.pixelColor(9, 16), bar) <= 2, c.showsBar) << c.name;
    }
}

TEST(NavList, SelectedRepaintsInPlaceAndBoldsTheLabel)
{
    NavListItem row(QStringLiteral("General"));
    EXPECT_EQ(navListItemFont(light(), row.itemState()).weight(), QFont::Normal);
    row.selected(true);
    // A row is one widget: a sidebar of thousands must not pay for a layout and children each.
    EXPECT_TRUE(row.findChildren<QWidget *>().isEmpty());
    EXPECT_FALSE(row.layout());
    EXPECT_EQ(row.itemState(), NavListItemState::selected);
    EXPECT_GT(navListItemFont(light(), row.itemState()).weight(), QFont::Medium);
    row.selected(true).active(false);
    EXPECT_EQ(row.itemState(), NavListItemState::default_);
    row.active(true).selected(false);
    EXPECT_EQ(row.itemState(), NavListItemState::default_);
}

TEST(NavList, AClickTogglesTheSubNavigationBeforeTheActionRuns)
{
    NavList list;
    auto *row = new NavListItem(QStringLiteral("Shortcuts"));
    auto *sub = new NavListSubNav;
    sub->addItem(new NavListItem(QStringLiteral("Prompts"), 1));
    std::vector<bool> seen;
    row->subNav(sub).action([&] { seen.push_back(row->isExpanded()); });
    list.addItem(row);
    showLaidOut(&list, {260, 300});
    EXPECT_FALSE(sub->isVisible());

    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 16));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0]) << "expanded before the action ran";
    QVariantAnimation *animation = row->expansion()->animation();
    animation->setCurrentTime(100);
    EXPECT_GT(row->expansion()->progress(), 0.3);
    EXPECT_LT(row->expansion()->progress(), 0.7);
    animation->setCurrentTime(animation->duration());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_DOUBLE_EQ(row->currentLook().expansion, 1);

    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 16));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1]);
    animation->setCurrentTime(animation->duration());
    EXPECT_FALSE(sub->isVisible());
}

TEST(NavList, ClicksInAnUnfoldedSubNavigationAreNotTheParentRows)
{
    NavList list;
    auto *parent = new NavListItem(QStringLiteral("Shortcuts"), 0, true);
    auto *sub = new NavListSubNav;
    auto *child = new NavListItem(QStringLiteral("Prompts"), 1);
    auto *note = new QLabel(QStringLiteral("Two prompts"));
    sub->addItem(child).addItem(note);
    int parentRuns = 0;
    int childRuns = 0;
    parent->subNav(sub).action([&] { ++parentRuns; });
    child->action([&] { ++childRuns; });
    list.addItem(parent);
    showLaidOut(&list, {260, 300});
    ASSERT_TRUE(child->isVisible());
    EXPECT_EQ(parent->rowRect().height(), 32);
    EXPECT_EQ(child->mapTo(parent, QPoint()).y(), 32) << "the sub-navigation starts under the row";

    QTest::mouseClick(child, Qt::LeftButton, {}, QPoint(100, 16));
    EXPECT_EQ(childRuns, 1);
    // A press on a plain widget of the sub-navigation goes unaccepted; it must not reach the row.
    QTest::mouseClick(note, Qt::LeftButton, {}, note->rect().center());
    EXPECT_EQ(parentRuns, 0);
    EXPECT_TRUE(parent->isExpanded());
    QTest::mouseClick(parent, Qt::LeftButton, {}, QPoint(100, 16));
    EXPECT_EQ(parentRuns, 1);
    EXPECT_FALSE(parent->isExpanded());
}

TEST(NavList, DefaultOpenOnlyMattersWithASubNavigation)
{
    NavListItem open(QStringLiteral("Open"), 0, true);
    open.subNav(new NavListSubNav);
    EXPECT_TRUE(open.isExpanded());
    EXPECT_DOUBLE_EQ(open.currentLook().expansion, 1);

    int runs = 0;
    NavListItem plain(QStringLiteral("Plain"), 0, true);
    plain.action([&] { ++runs; });
    plain.tap();
    EXPECT_FALSE(plain.hasSubNav());
    EXPECT_FALSE(plain.isExpanded());
    EXPECT_EQ(runs, 1);
}

TEST(NavList, TabEntersAtTheSelectedRowArrowsMoveAndEnterRunsThatRowOnce)
{
    KeyboardFixture f(5, 1);
    f.key(Qt::Key_Tab);
    EXPECT_EQ(f.focusedRow(), 1) << "entered at the selected row";
    EXPECT_TRUE(f.rows[1]->showsFocusRing());
    f.key(Qt::Key_Down);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.focusedRow(), 3);
    EXPECT_EQ(f.runs, (QList<int> {0, 0, 0, 0, 0})) << "moving the focus runs nothing";
    f.key(Qt::Key_Return);
    EXPECT_EQ(f.runs, (QList<int> {0, 0, 0, 1, 0}));
    f.key(Qt::Key_Tab);
    EXPECT_TRUE(f.after->hasFocus()) << "the list is one Tab stop";
    f.key(Qt::Key_Backtab);
    EXPECT_EQ(f.focusedRow(), 1) << "back in at the selected row";
}

TEST(NavList, HomeEndAndTheEdgesOfTheList)
{
    KeyboardFixture f(4);
    f.key(Qt::Key_Tab);
    struct Step
    {
        Qt::Key key;
        int focused;
    };
    const Step steps[] = {
        {Qt::Key_Up, 0}, {Qt::Key_End, 3}, {Qt::Key_Down, 3}, {Qt::Key_Home, 0}, {Qt::Key_Down, 1}};
    for (const Step &step : steps) {
        f.key(step.key);
        EXPECT_EQ(f.focusedRow(), step.focused) << int(step.key);
    }
}

// In a scrolling sidebar the focused row stays in view however far the arrows take it.
TEST(NavList, ArrowsKeepTheFocusedRowInsideAScrollingSidebar)
{
    QScrollArea area;
    auto *list = new NavList;
    QList<NavListItem *> rows;
    for (int i = 0; i < 40; ++i) {
        rows << new NavListItem(QStringLiteral("Note %1").arg(i));
        list->addItem(rows.last());
    }
    area.setWidget(list);
    area.setWidgetResizable(true);
    area.resize(260, 200);
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    rows[0]->setFocus();
    auto inView = [&](int i) {
        const QRect shown(rows[i]->mapTo(area.viewport(), QPoint()), rows[i]->size());
        return area.viewport()->rect().contains(shown);
    };
    QTest::keyClick(rows[0], Qt::Key_End);
    EXPECT_TRUE(rows[39]->hasFocus());
    EXPECT_TRUE(inView(39));
    for (int i = 39; i > 30; --i) {
        QTest::keyClick(rows[i], Qt::Key_Up);
    }
    EXPECT_TRUE(inView(30));
    QTest::keyClick(rows[30], Qt::Key_Home);
    EXPECT_TRUE(inView(0));
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

namespace {

// A scrolling sidebar far longer than its view, shown and active.
struct LongSidebar
{
    QScrollArea area;
    NavList *list = new NavList;
    QList<NavListItem *> rows;

    explicit LongSidebar(int count, const std::function<QString(int)> &label = {})
    {
        for (int i = 0; i < count; ++i) {
            rows << new NavListItem(label ? label(i) : QStringLiteral("Note %1").arg(i));
            list->addItem(rows.last());
        }
        area.setWidget(list);
        area.setWidgetResizable(true);
        area.resize(260, 320);
        area.show();
        QApplication::setActiveWindow(&area);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
        QCoreApplication::processEvents();
    }

    int shownCount() const
    {
        return int(std::count_if(
            rows.begin(), rows.end(), [](NavListItem *row) { return row->isVisible(); }));
    }
    bool inView(int i) const
    {
        const QRect shown(rows[i]->mapTo(area.viewport(), QPoint()), rows[i]->size());
        return rows[i]->isVisible() && area.viewport()->rect().contains(shown);
    }
};

} // namespace

// A widget per row however long the list: every row is shown in its place and the keyboard
// reaches the far end and keeps it in view.
TEST(NavList, ALongSidebarKeepsEveryRowInPlaceAndTheKeyboardReachesTheFarEnd)
{
    LongSidebar s(400);
    EXPECT_TRUE(s.inView(0));
    EXPECT_EQ(s.shownCount(), 400);
    EXPECT_EQ(s.list->visibleRows().size(), 400);
    EXPECT_EQ(s.rows[399]->mapTo(s.list, QPoint()).y(), 8 + 32 * 399);
    EXPECT_EQ(s.list->height(), 8 + 32 * 400 + 8);

    s.rows[0]->setFocus();
    QTest::keyClick(s.rows[0], Qt::Key_End);
    EXPECT_TRUE(s.rows[399]->hasFocus());
    EXPECT_TRUE(s.inView(399));
    for (int i = 399; i > 390; --i) {
        QTest::keyClick(s.rows[i], Qt::Key_Up);
    }
    EXPECT_TRUE(s.rows[390]->hasFocus());
    EXPECT_TRUE(s.inView(390));
}

// A row its caller hides takes no room and leaves the arrows' walk; shown again it is back, and
// a row moved out of the list is no longer one of its rows.
TEST(NavList, AHiddenRowTakesNoRoomAndAMovedRowLeavesTheList)
{
    LongSidebar s(400);
    s.rows[300]->hide();
    EXPECT_EQ(s.list->visibleRows().size(), 399);
    // The list and the scroll area lay themselves out in turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.list->height() == 8 + 32 * 399 + 8; }))
        << "a hidden row takes no room";
    EXPECT_EQ(s.rows[301]->mapTo(s.list, QPoint()).y(), 8 + 32 * 300);

    s.rows[300]->show();
    EXPECT_EQ(s.list->visibleRows().size(), 400);
    s.area.verticalScrollBar()->setValue(32 * 295);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.inView(300); }));

    QWidget elsewhere;
    auto *column = new QVBoxLayout(&elsewhere);
    column->addWidget(s.rows[399]);
    elsewhere.show();
    EXPECT_TRUE(s.rows[399]->isVisible());
    EXPECT_EQ(s.list->visibleRows().size(), 399);
}

// The list is as wide as its widest row, however far down that row is.
TEST(NavList, AFarRowWiderThanTheRestWidensTheList)
{
    const QString wide = QStringLiteral("A note with a title much longer than the others");
    LongSidebar plain(300);
    LongSidebar s(300, [&](int i) { return i == 250 ? wide : QStringLiteral("Note %1").arg(i); });
    EXPECT_GT(s.list->sizeHint().width(), plain.list->sizeHint().width() + 100);
    NavListItem alone(wide);
    EXPECT_EQ(s.rows[250]->sizeHint(), alone.sizeHint());
    EXPECT_EQ(s.list->sizeHint().width(), alone.sizeHint().width());
}

TEST(NavList, SelectsOnFocusRunsTheRowTheArrowsReach)
{
    KeyboardFixture f(3);
    f.list->selectsOnFocus();
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.runs, (QList<int> {0, 1, 0}));
}

TEST(NavList, RightAndLeftUnfoldAndFoldAndTheArrowsSkipFoldedRows)
{
    KeyboardFixture f(2);
    auto *sub = new NavListSubNav;
    auto *child = new NavListItem(QStringLiteral("Child"), 1);
    sub->addItem(child);
    f.rows[0]->subNav(sub);
    f.key(Qt::Key_Tab);
    ASSERT_EQ(f.focusedRow(), 0);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.focusedRow(), 1) << "the folded child is skipped";
    f.key(Qt::Key_Up);
    f.key(Qt::Key_Right);
    f.rows[0]->expansion()->animation()->setCurrentTime(1000);
    EXPECT_TRUE(f.rows[0]->isExpanded());
    f.key(Qt::Key_Down);
    EXPECT_TRUE(child->hasFocus());
    f.key(Qt::Key_Up);
    f.key(Qt::Key_Left);
    EXPECT_FALSE(f.rows[0]->isExpanded());
    EXPECT_EQ(f.runs, (QList<int> {0, 0})) << "unfolding is not a click";
}

TEST(NavList, RowsAreListItemsForAssistiveTechnologyWithSelectedAndExpandedStates)
{
    NavListItem row(QStringLiteral("Shortcuts"));
    row.subNav(new NavListSubNav).selected(true);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ListItem);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Shortcuts"));
    EXPECT_TRUE(face->state().selectable);
    EXPECT_TRUE(face->state().selected);
    EXPECT_FALSE(face->state().checkable) << "a selected row, not a pressed toggle";
    row.selected(false);
    EXPECT_FALSE(face->state().selected);
    row.selected(true);
    EXPECT_TRUE(face->state().expandable);
    EXPECT_FALSE(face->state().expanded);
    row.setExpanded(true, false);
    EXPECT_TRUE(face->state().expanded);

    NavListGroup group(QStringLiteral("Pinned"));
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(group.heading());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(group.heading()->shownText(), QStringLiteral("PINNED"));
}

TEST(NavList, GroupsAndDividersSpaceTheirRules)
{
    NavList list;
    auto *first = new NavListItem(QStringLiteral("One"));
    auto *divider = new NavListDivider;
    auto *untitled = new NavListGroup(std::nullopt);
    auto *inGroup = new NavListItem(QStringLiteral("Two"));
    untitled->addItem(inGroup);
    auto *titled = new NavListGroup(QString());
    list.addItem(first).addItem(divider).addItem(untitled).addItem(titled);
    showLaidOut(&list, {260, 400});
    EXPECT_EQ(divider->height(), 8 + 1 + 8);
    EXPECT_EQ(inGroup->mapTo(untitled, QPoint()).y(), 1) << "no heading space without a title";
    EXPECT_EQ(titled->height(), 1 + 16 + titled->heading()->height() + 8)
        << "an empty title keeps its heading space";
}

namespace {

// Counts the paint events of watched widgets.
class PaintLog : public QObject
{
public:
    QHash<QObject *, int> paints;

    void watch(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return false;
    }
};

} // namespace

// A caller that sets every row when the selection moves repaints the two rows that changed:
// in a long sidebar the others cost nothing.
TEST(NavList, MovingTheSelectionRepaintsOnlyTheRowsItChanges)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new NavList;
    auto *marker = new QWidget;
    marker->setFixedHeight(4);
    layout->addWidget(list);
    layout->addWidget(marker);
    QList<NavListItem *> rows;
    for (int i = 0; i < 12; ++i) {
        rows << new NavListItem(QStringLiteral("Note %1").arg(i));
        rows.last()->selected(i == 0);
        list->addItem(rows.last());
    }
    window.resize(260, 12 * 32 + 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    PaintLog log;
    for (NavListItem *row : rows) {
        log.watch(row);
    }
    log.watch(marker);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i]->selected(i == 5);
    }
    // Repaints are flushed together: once the marker asked for after them has painted, every
    // row that was going to repaint has.
    marker->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.paints.value(marker) > 0; }));
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(log.paints.value(rows[i]) > 0, i == 0 || i == 5) << "row " << i;
    }
}

// The arrows follow the order rows stack in, through groups and open sub-navigations, past
// folded and hidden ones, and into rows that sit in some other arrangement.
TEST(NavList, VisibleRowsComeInTheOrderTheyStack)
{
    NavList list;
    auto label = [](const QList<NavListItem *> &rows) {
        QStringList labels;
        for (NavListItem *row : rows) {
            labels << row->label();
        }
        return labels;
    };
    auto *open = new NavListItem(QStringLiteral("Open"), 0, true);
    auto *openSub = new NavListSubNav;
    openSub->addItem(new NavListItem(QStringLiteral("Open child"), 1));
    open->subNav(openSub);
    auto *folded = new NavListItem(QStringLiteral("Folded"));
    auto *foldedSub = new NavListSubNav;
    foldedSub->addItem(new NavListItem(QStringLiteral("Folded child"), 1));
    folded->subNav(foldedSub);
    auto *group = new NavListGroup(QStringLiteral("Group"));
    auto *hidden = new NavListItem(QStringLiteral("Hidden"));
    group->addItem(new NavListItem(QStringLiteral("In group")));
    group->addItem(hidden);
    auto *pair = new QWidget;
    auto *across = new QHBoxLayout(pair);
    across->addWidget(new NavListItem(QStringLiteral("Left")));
    across->addWidget(new NavListItem(QStringLiteral("Right")));
    auto *last = new NavListItem(QStringLiteral("Last"));
    list.addItem(open).addItem(folded).addItem(group).addItem(pair).addItem(last);
    hidden->hide();
    showLaidOut(&list, {520, 400});
    const QStringList rows = label(list.visibleRows());
    EXPECT_EQ(rows.mid(0, 4), (QStringList {"Open", "Open child", "Folded", "In group"}));
    QStringList sideBySide = rows.mid(4, 2);
    sideBySide.sort();
    EXPECT_EQ(sideBySide, (QStringList {"Left", "Right"}));
    EXPECT_EQ(rows.mid(6), QStringList {"Last"});
}

// The list keeps the rows it walked between key presses: every change below it must show in
// the next walk, even straight after the change.
TEST(NavList, TheRowsTheArrowsWalkFollowRowsAddedRemovedShownAndHidden)
{
    struct Sidebar
    {
        NavList list;
        NavListItem *a = new NavListItem(QStringLiteral("A"));
        NavListItem *b = new NavListItem(QStringLiteral("B"));
        NavListGroup *group = new NavListGroup(QStringLiteral("Group"));
        NavListItem *g1 = new NavListItem(QStringLiteral("G1"));
        NavListItem *c = new NavListItem(QStringLiteral("C"));

        Sidebar()
        {
            group->addItem(g1);
            list.addItem(a).addItem(b).addItem(group).addItem(c);
            showLaidOut(&list, {260, 400});
        }
    };
    // Hidden, walked while hidden, then shown.
    static const auto shownAgain = [](Sidebar &s, QWidget *widget) {
        widget->hide();
        s.list.visibleRows();
        widget->show();
    };
    struct Case
    {
        const char *name;
        std::function<void(Sidebar &)> change;
        QStringList rows;
    };
    const Case cases[] = {
        {"a row hidden", [](Sidebar &s) { s.b->hide(); }, {"A", "G1", "C"}},
        {"a row shown again", [](Sidebar &s) { shownAgain(s, s.b); }, {"A", "B", "G1", "C"}},
        {"a row added to the list",
            [](Sidebar &s) { s.list.addItem(new NavListItem(QStringLiteral("D"))); },
            {"A", "B", "G1", "C", "D"}},
        {"a row added to a group",
            [](Sidebar &s) { s.group->addItem(new NavListItem(QStringLiteral("G2"))); },
            {"A", "B", "G1", "G2", "C"}},
        {"a row in a group deleted", [](Sidebar &s) { delete s.g1; }, {"A", "B", "C"}},
        {"a group hidden", [](Sidebar &s) { s.group->hide(); }, {"A", "B", "C"}},
        {"a group shown again", [](Sidebar &s) { shownAgain(s, s.group); }, {"A", "B", "G1", "C"}},
    };
    for (const Case &c : cases) {
        Sidebar s;
        ASSERT_EQ(s.list.visibleRows().size(), 4) << c.name;
        c.change(s);
        QCoreApplication::processEvents();
        QStringList labels;
        for (NavListItem *row : s.list.visibleRows()) {
            labels << row->label();
        }
        EXPECT_EQ(labels, c.rows) << c.name;
        NavListItem *first = s.list.visibleRows().first();
        s.list.moveFocus(first, Qt::Key_End);
        EXPECT_EQ(s.list.focusWidget() ? static_cast<NavListItem *>(s.list.focusWidget())->label()
                                       : QString(),
            c.rows.last())
            << c.name;
    }
}
