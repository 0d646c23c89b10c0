/*
 * Drives TreeView through its row list, keys, mouse clicks and rendered pixels. leaf() and
 * folder() build the items, and shown() flattens the tree's current rows into strings, so a test
 * can state the expected tree as a plain list. Row numbers count the rows currently listed, so
 * folding or unfolding shifts those below. The later tests need a laid-out view, since they look
 * at the visible range, the placeholder widgets and the regions that paint events cover.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/SkeletonAvatar.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/TreeView.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// The id doubles as the label, so the names in expected lists are also the text drawn.
TreeViewItem leaf(const QString &id)
{
    TreeViewItem item;
    item.id = id;
    item.label = id;
    return item;
}

// The callback holds its own copy of the children, so it can run long after the caller's vector is
// gone and gives the same list on each call. hasSubTree is set even for an empty list, which is
// how a folder with nothing in it is made.
TreeViewItem folder(const QString &id, std::vector<TreeViewItem> children, bool open = false)
{
    TreeViewItem item = leaf(id);
    item.hasSubTree = true;
    item.defaultExpanded = open;
    item.directoryIcon = true;
    item.children = [children] { return children; };
    return item;
}

// Placeholder rows have no id to report, so they appear as words in parentheses. The list has one
// entry per row, in order, so an index into it is also a row number for setFocusedRow() and
// focusedRow().
QStringList shown(const TreeView &tree)
{
    QStringList ids;
    for (const TreeRow &row : tree.rows()) {
        switch (row.kind) {
        case TreeRowKind::item:
            ids << row.node->item.id;
            break;
        case TreeRowKind::loading:
            ids << QStringLiteral("(loading)");
            break;
        case TreeRowKind::error:
            ids << QStringLiteral("(error)");
            break;
        case TreeRowKind::empty:
            ids << QStringLiteral("(empty)");
            break;
        }
    }
    return ids;
}

} // namespace

TEST(TreeView, ChildrenAreBuiltOnTheFirstExpansionOnly)
{
    int built = 0;
    TreeViewItem lazy = leaf(QStringLiteral("src"));
    lazy.hasSubTree = true;
    // The callback counts its own calls. Constructing the tree must leave the count at 0, because
    // the item starts folded.
    lazy.children = [&] {
        ++built;
        return std::vector<TreeViewItem> {leaf(QStringLiteral("main.cpp"))};
    };
    TreeView tree({lazy});
    EXPECT_EQ(built, 0);
    tree.toggle(0);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(shown(tree), (QStringList {"src", "main.cpp"}));
    // Folds and unfolds again. A tree that dropped its children on folding would call the callback
    // a second time here.
    tree.toggle(0);
    tree.toggle(0);
    EXPECT_EQ(built, 1) << "built once, kept while folded";
}

TEST(TreeView, SubTreeStatesShowPlaceholdersInsteadOfChildren)
{
    struct Case
    {
        const char *name;
        TreeViewSubTreeState state;
        int count;
        bool hasChildren;
        QStringList rows;
    };
    // The loading and error cases do have a child to offer, so their rows prove that the state
    // decides and the child stays out. The count matters to the loading state alone: 3 gives three
    // placeholders, while 0 and -2 give none.
    const Case cases[] = {
        {"initial shows nothing", TreeViewSubTreeState::initial, 1, true, {"a"}},
        {"loading one", TreeViewSubTreeState::loading, 1, true, {"a", "(loading)"}},
        {"loading three", TreeViewSubTreeState::loading, 3, true,
            {"a", "(loading)", "(loading)", "(loading)"}},
        {"loading none", TreeViewSubTreeState::loading, 0, true, {"a"}},
        {"negative count counts as none", TreeViewSubTreeState::loading, -2, true, {"a"}},
        {"error", TreeViewSubTreeState::error, 1, true, {"a", "(error)"}},
        {"done", TreeViewSubTreeState::done, 1, true, {"a", "b"}},
        {"done without rows", TreeViewSubTreeState::done, 1, false, {"a", "(empty)"}},
    };
    for (const Case &c : cases) {
        // The item starts open, otherwise its state would add no rows to compare.
        TreeViewItem item = folder(QStringLiteral("a"),
            c.hasChildren ? std::vector<TreeViewItem> {leaf(QStringLiteral("b"))}
                          : std::vector<TreeViewItem> {},
            true);
        item.subTreeState = c.state;
        item.loadingCount = c.count;
        TreeView tree({item});
        EXPECT_EQ(shown(tree), c.rows) << c.name;
    }
}

TEST(TreeView, ErrorAndEmptyRowsDrawTheirWordsInTheirColours)
{
    TreeViewItem failed = folder(QStringLiteral("a"), {}, true);
    failed.subTreeState = TreeViewSubTreeState::error;
    TreeView tree({failed});
    const QImage image = render(&tree, {300, 120});
    // Row 0 is the folder itself, so the error message occupies the second row, from one row
    // height down.
    const QRect errorRow(0, tree.rowHeight(), 300, tree.rowHeight());
    const QColor danger = overWhite(Theme::default_().fgColor.danger);
    bool found = false;
    for (int y = errorRow.top(); y <= errorRow.bottom() && !found; ++y) {
        for (int x = 0; x < 200 && !found; ++x) {
            // Antialiasing blends glyph edges with the ground, so few pixels have the exact
            // colour. One pixel within a distance of 40 is enough, and the search stops there.
            found = colourDistance(image.pixelColor(x, y), danger) < 40;
        }
    }
    EXPECT_TRUE(found) << "\"Error loading items\" in fgColor.danger";

    // The same open folder changes state by id. Its callback returns no children, so done leads to
    // the empty row.
    tree.setSubTreeState(QStringLiteral("a"), TreeViewSubTreeState::done);
    EXPECT_EQ(shown(tree), (QStringList {"a", "(empty)"})) << "\"No items found\"";
}

TEST(TreeView, TheCurrentRowsLabelStaysReadableOnItsTintInEveryTheme)
{
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        // The tint may be translucent, so it is first flattened over the default ground. The label
        // colour is then flattened over that result, because contrast needs two opaque colours.
        const QColor ground = composite(theme.bgColor.accent.muted, theme.bgColor.default_);
        const QColor text = composite(treeRowLabelColor(theme, true), Color::fromQColor(ground));
        EXPECT_GE(contrastRatio(text, ground), 3.0);
        EXPECT_EQ(treeRowLabelColor(theme, false), theme.fgColor.default_);

        // As drawn: the row's tint over the window's ground, and the label's strongest pixel.
        TreeViewItem current = leaf(QStringLiteral("Current note"));
        current.current = true;
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, theme.bgColor.default_.toQColor());
        host.setPalette(palette);
        withTheme(&host, theme);
        auto *tree = new TreeView({current}, true, &host);
        tree->resize(300, tree->rowHeight() + 4);
        host.resize(tree->size());
        host.show();
        QCoreApplication::processEvents();
        const QImage image = host.grab().toImage();
        const int middle = tree->rowRect(0).center().y();
        // Sampled at x 4, left of the area scanned for the label from x 10, so that no glyph
        // disturbs the tint.
        const QColor tint = image.pixelColor(4, middle);
        // A contrast ratio of 1 means two equal colours, the lowest possible start for a maximum.
        // The maximum is used because blended glyph edges have less contrast than the solid
        // strokes.
        double strongest = 1;
        for (int y = middle - 5; y <= middle + 5; ++y) {
            for (int x = 10; x < 120; ++x) {
                strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), tint));
            }
        }
        EXPECT_GE(strongest, 3.0) << "label on " << tint.name().toStdString();
    }
}

TEST(TreeView, KeysMoveTheFocusOverVisibleRowsAndFoldAndUnfold)
{
    // a (open) ─ a1, a2 (folded) ─ a2x ; b
    auto make = [] {
        // Built anew for each case, so one case's folding cannot carry over into the next.
        return std::vector<TreeViewItem> {
            folder(QStringLiteral("a"),
                {leaf(QStringLiteral("a1")),
                    folder(QStringLiteral("a2"), {leaf(QStringLiteral("a2x"))})},
                true),
            leaf(QStringLiteral("b"))};
    };
    struct Case
    {
        const char *start;
        Qt::Key key;
        const char *after;
        QStringList rows;
    };
    const QStringList base {"a", "a1", "a2", "b"};
    // Up on the first row and Down on the last stay put instead of wrapping round. Right opens a
    // folded row and keeps the focus, but on an open one it steps to the first child: a2 stays at
    // a2, a moves to a1. Left folds an open row, goes from a child to its parent, and does nothing
    // on a top-level leaf.
    const Case cases[] = {
        {"a", Qt::Key_Down, "a1", base},
        {"a1", Qt::Key_Up, "a", base},
        {"a", Qt::Key_Up, "a", base},
        {"b", Qt::Key_Down, "b", base},
        {"a", Qt::Key_End, "b", base},
        {"b", Qt::Key_Home, "a", base},
        {"a2", Qt::Key_Right, "a2", {"a", "a1", "a2", "a2x", "b"}},
        {"a", Qt::Key_Right, "a1", base},
        {"a", Qt::Key_Left, "a", {"a", "b"}},
        {"a1", Qt::Key_Left, "a", base},
        {"b", Qt::Key_Left, "b", base},
        {"a2", Qt::Key_Return, "a2", {"a", "a1", "a2", "a2x", "b"}},
        {"a", Qt::Key_Space, "a", {"a", "b"}},
    };
    for (const Case &c : cases) {
        TreeView tree(make());
        tree.setFocusedRow(int(shown(tree).indexOf(QString::fromUtf8(c.start))));
        QTest::keyClick(&tree, c.key);
        EXPECT_EQ(shown(tree), c.rows) << c.start << " " << int(c.key);
        // Stops the test before a negative row is used as an index into the list below.
        ASSERT_GE(tree.focusedRow(), 0);
        EXPECT_EQ(shown(tree)[tree.focusedRow()], QString::fromUtf8(c.after))
            << c.start << " " << int(c.key);
    }
}

TEST(TreeView, TapsRunOnSelectOrToggleAndTheChevronOnlyToggles)
{
    int selected = 0;
    TreeViewItem picked = folder(QStringLiteral("a"), {leaf(QStringLiteral("a1"))});
    picked.onSelect = [&] { ++selected; };
    TreeView tree({picked, folder(QStringLiteral("b"), {leaf(QStringLiteral("b1"))})});
    showLaidOut(&tree, {300, 300});
    // x 150 is the middle of the 300 wide view, away from the chevron, so this is a tap on the row
    // itself.
    QTest::mouseClick(
        tree.viewport(), Qt::LeftButton, {}, QPoint(150, tree.rowRect(0).center().y()));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(shown(tree), (QStringList {"a", "b"})) << "onSelect wins over expanding";
    EXPECT_EQ(tree.focusedRow(), 0) << "a clicked row takes the focus";
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.chevronRect(0).center());
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(shown(tree), (QStringList {"a", "a1", "b"}));
    // Unfolding a has put a1 at row 1, so b has moved from row 1 to row 2.
    QTest::mouseClick(
        tree.viewport(), Qt::LeftButton, {}, QPoint(150, tree.rowRect(2).center().y()));
    EXPECT_EQ(shown(tree), (QStringList {"a", "a1", "b", "b1"}))
        << "without onSelect a tap toggles";
}

TEST(TreeView, CoordinatorKeepsChoicesAndNeverStoresDefaults)
{
    TreeViewCoordinator c;
    // The second argument is the default to use when no choice is stored. Asking with true and
    // then with false gives both answers back, which shows that the first question stored nothing.
    EXPECT_TRUE(c.isExpanded(QStringLiteral("x"), true));
    EXPECT_FALSE(c.isExpanded(QStringLiteral("x"), false));
    // With a default of true, toggling stores false, and that choice outranks the default from
    // then on.
    c.toggleExpanded(QStringLiteral("x"), true);
    EXPECT_FALSE(c.isExpanded(QStringLiteral("x"), true));
    // With true, select() adds an id or takes it out again: b, then b and c, then c leaves and b
    // remains. Without it, the new id replaces the whole set.
    c.select(QStringLiteral("b"), true);
    c.select(QStringLiteral("c"), true);
    c.select(QStringLiteral("c"), true);
    EXPECT_EQ(c.selectedItems, (QSet<QString> {"b"}));
    c.select(QStringLiteral("a"));
    EXPECT_EQ(c.selectedItems, (QSet<QString> {"a"}));

    // A current row starts open; once folded it stays folded.
    TreeViewItem current = folder(QStringLiteral("cur"), {leaf(QStringLiteral("kid"))});
    current.current = true;
    TreeView tree({current});
    EXPECT_EQ(shown(tree), (QStringList {"cur", "kid"}));
    tree.toggle(0);
    EXPECT_EQ(shown(tree), (QStringList {"cur"}));
}

TEST(TreeView, OnlyVisibleRowsArePaintedAndLaidOut)
{
    std::vector<TreeViewItem> items;
    for (int i = 0; i < 1000; ++i) {
        items.push_back(leaf(QString::number(i)));
    }
    TreeView tree(items);
    showLaidOut(&tree, {300, 10 * 36});
    const auto [first, last] = tree.visibleRange();
    EXPECT_EQ(first, 0);
    // The range is half open, so 11 allows for ten whole rows and one partly visible.
    EXPECT_LE(last - first, 11);
    tree.setFocusedRow(500);
    const auto [from, to] = tree.visibleRange();
    EXPECT_LE(from, 500);
    EXPECT_GT(to, 500) << "the focused row is scrolled into view";
}

TEST(TreeView, LoadingRowsAreSkeletonWidgetsMadeOnlyForRowsOnScreen)
{
    TreeViewItem loading = leaf(QStringLiteral("slow"));
    loading.hasSubTree = true;
    loading.defaultExpanded = true;
    loading.subTreeState = TreeViewSubTreeState::loading;
    loading.loadingCount = 50;
    TreeView tree({loading});
    showLaidOut(&tree, {300, 5 * tree.rowHeight()});
    const std::vector<QWidget *> parts = tree.loadingRowWidgets();
    // Five rows on screen: the item and four placeholders, each an avatar and a text bar.
    ASSERT_EQ(parts.size(), 8u);
    // The parts alternate, avatar first and text bar second, for one placeholder row after
    // another.
    auto *avatar = qobject_cast<SkeletonAvatar *>(parts[0]);
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(avatar->isSquare());
    EXPECT_EQ(avatar->avatarSize(), AvatarSize::s16);
    EXPECT_EQ(avatar->x(), 12) << "no indentation by level";
    EXPECT_EQ(parts[1]->width(), 100);
    // Left inset 12, avatar 16 and gap 12 put the bar at x 40.
    EXPECT_EQ(parts[1]->x(), 12 + 16 + 12);
    // Whole-number division turns a y position into a row number. With rows 36 high, a centre at
    // 54 gives 1, the row just below the item.
    EXPECT_EQ(parts[0]->geometry().center().y() / tree.rowHeight(), 1);

    tree.setSubTreeState(QStringLiteral("slow"), TreeViewSubTreeState::done);
    EXPECT_TRUE(tree.loadingRowWidgets().empty());
}

namespace {

// The region each paint event of the viewport covered, in order.
class PaintRegions : public QObject
{
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            regions.push_back(static_cast<QPaintEvent *>(event)->region());
        }
        // Returning false lets the event go on to the viewport, so logging does not stop the
        // painting.
        return false;
    }
};

} // namespace

// Moving the focus repaints the two rows it moves between, a scroll step the strip it
// uncovers; the rest of the viewport keeps what it drew.
TEST(TreeView, FocusMovesAndScrollStepsRepaintOnlyWhatChanged)
{
    std::vector<TreeViewItem> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(leaf(QString::number(i)));
    }
    TreeView tree(items);
    showLaidOut(&tree, {300, 10 * tree.rowHeight()});
    // The key press and the focus drawing are tested in an active window, so the test waits for
    // activation before it sets the focus.
    QApplication::setActiveWindow(&tree);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    tree.setFocus();
    tree.setFocusedRow(2);
    // Flushes the paints still due from showing and focusing, which would otherwise be the first
    // entries in the log.
    QCoreApplication::processEvents();
    PaintRegions log;
    tree.viewport()->installEventFilter(&log);

    QTest::keyClick(&tree, Qt::Key_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.empty(); }));
    // Comparing with the exact union of both rows fails if too little is repainted as well as if
    // too much is.
    EXPECT_EQ(log.regions.front(), QRegion(tree.rowRect(2)) | tree.rowRect(3));

    log.regions.clear();
    const int step = tree.rowHeight();
    // The scroll bar counts in pixels, so a step of one row height uncovers exactly one row at the
    // bottom.
    tree.verticalScrollBar()->setValue(step);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.empty(); }));
    EXPECT_EQ(log.regions.front().boundingRect().height(), step)
        << "one uncovered row, not the whole viewport";
    EXPECT_LE(colourDistance(tree.grab().toImage().pixelColor(150, 5),
                  Theme::default_().bgColor.default_.toQColor()),
        2)
        << "the view paints its own background";
}
