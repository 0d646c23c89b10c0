/*
 * Checks the data table from the bottom up: first the plain functions that compare keys, order
 * rows and share out column widths, then live tables driven by clicks and keys, then the skeleton,
 * empty state and titled container. Most table tests share one row type and one column set, and
 * read a sort back as a list of names. Tables are shown or rendered before their geometry or
 * pixels are read, because hidden widgets defer their resize. Some tests press headers in sequence
 * on one table, so each step depends on the one before.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/DataTable.h"
#include "HaldenKit/Components/DataTableContainer.h"
#include "HaldenKit/Components/DataTableEmptyState.h"
#include "HaldenKit/Components/DataTableSkeleton.h"
#include "HaldenKit/Components/Text.h"

#include <QAccessible>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace HUI;

namespace {

// An aggregate with defaults, so a row can be written as {"fig", 3} and the remaining member stays
// 0.
struct Fruit
{
    QString name;
    int count = 0;
    double weight = 0;
};

// Tests address these columns by position (0 name, 1 count, 2 note), and a column pushed on later
// becomes 3, so the order matters. The count column sorts by the number, not by its text. The note
// column is marked sortable but has no sort key, which is the case where a header must not offer
// sorting.
std::vector<DataTableColumn<Fruit>> fruitColumns()
{
    return {
        {.id = QStringLiteral("name"),
            .header = QStringLiteral("Name"),
            .sortable = true,
            .text = [](const Fruit &f) { return f.name; },
            .sortKey = [](const Fruit &f) { return SortValue(f.name); }},
        {.id = QStringLiteral("count"),
            .header = QStringLiteral("Count"),
            .alignment = CellAlignment::trailing,
            .sortable = true,
            .text = [](const Fruit &f) { return QString::number(f.count); },
            .sortKey = [](const Fruit &f) { return SortValue(f.count); }},
        {.id = QStringLiteral("note"),
            .header = QStringLiteral("Note"),
            .sortable = true,
            .text = [](const Fruit &) { return QStringLiteral("-"); }},
    };
}

// Reduces rows to their names so that a whole order is compared in one expectation.
QStringList names(const std::vector<Fruit> &rows)
{
    QStringList out;
    for (const Fruit &f : rows) {
        out << f.name;
    }
    return out;
}

} // namespace

TEST(DataTableSort, DirectionsCycleAndRawValuesMatchExactly)
{
    // The unsorted state is only a starting point: after the first press the direction alternates
    // between ascending and descending and does not return to none.
    EXPECT_EQ(next(SortDirection::none), SortDirection::ascending);
    EXPECT_EQ(next(SortDirection::ascending), SortDirection::descending);
    EXPECT_EQ(next(SortDirection::descending), SortDirection::ascending);
    // Parsing is case-sensitive. "NONE" is a valid value that means unsorted, while "asc" matches
    // nothing and gives nullopt.
    EXPECT_EQ(sortDirectionFromRawValue(QStringLiteral("DESC")), SortDirection::descending);
    EXPECT_EQ(sortDirectionFromRawValue(QStringLiteral("NONE")), SortDirection::none);
    EXPECT_EQ(sortDirectionFromRawValue(QStringLiteral("asc")), std::nullopt);
    EXPECT_EQ(rawValue(SortDirection::ascending), QStringLiteral("ASC"));
}

TEST(DataTableSort, KeysOrderByKindAndValue)
{
    struct Case
    {
        const char *name;
        std::vector<SortValue> keys;
        // Both lists hold row indices in display order, not ranks: for banana, Apple, cherry,
        // ascending {1, 0, 2} puts row 1 (Apple) first.
        std::vector<int> ascending;
        std::vector<int> descending;
    };
    const QDateTime early = QDateTime::fromSecsSinceEpoch(1000);
    const QDateTime late = QDateTime::fromSecsSinceEpoch(2000);
    // Descending is not simply ascending reversed, because tied rows keep their row order both
    // ways: keys {1, 0, 1, 0} give {1, 3, 0, 2} and {0, 2, 1, 3}. The 64-bit extremes would
    // overflow a comparison done by subtraction. Cutting 2.5 down to 2 would tie rows 1 and 2 and
    // give {1, 2, 0}. Mixed kinds rank as empty, number, NaN, text, date.
    const Case cases[] = {
        {"texts ignore case", {"banana", "Apple", "cherry"}, {1, 0, 2}, {2, 0, 1}},
        {"repeated texts keep row order", {"pear", "apple", "fig", "pear", "apple"},
            {1, 4, 2, 0, 3}, {0, 3, 2, 1, 4}},
        {"integers numerically", {10, 9, 100}, {1, 0, 2}, {2, 0, 1}},
        {"32-bit integers", {qint32(7), qint32(-2), qint32(3)}, {1, 2, 0}, {0, 2, 1}},
        {"64-bit extremes",
            {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), qint64(0),
                std::numeric_limits<qint64>::max()},
            {1, 2, 0, 3}, {0, 3, 2, 1}},
        {"floats", {2.5f, -1.0f, 0.25f}, {1, 2, 0}, {0, 2, 1}},
        {"integers against doubles", {3, 2.5, 2}, {2, 1, 0}, {0, 1, 2}},
        {"equal keys keep their order", {1, 0, 1, 0}, {1, 3, 0, 2}, {0, 2, 1, 3}},
        {"dates", {late, early}, {1, 0}, {0, 1}},
        {"mixed kinds rank", {late, "b", 5, SortValue(), std::numeric_limits<double>::quiet_NaN()},
            {3, 2, 4, 1, 0}, {0, 1, 4, 2, 3}},
    };
    for (const Case &c : cases) {
        // sortedOrder works on row numbers and asks for each key through this callback, so it
        // needs the row count separately.
        auto key = [&](int row) { return c.keys[size_t(row)]; };
        EXPECT_EQ(sortedOrder(int(c.keys.size()), key, SortDirection::ascending), c.ascending)
            << c.name;
        EXPECT_EQ(sortedOrder(int(c.keys.size()), key, SortDirection::descending), c.descending)
            << c.name;
    }
}

// Standard sorting algorithms have undefined behaviour if the comparison breaks these rules, so
// they are checked over every triple of a sample that mixes kinds.
TEST(DataTableSort, MixedKindComparisonIsAStrictWeakOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Entries such as 1 and 1.0, "a" and "A" and the two NaNs let ties between separate entries be
    // tested too. The cast before the shift is needed because shifting a 32-bit int by 60 is
    // undefined.
    const std::vector<SortValue> sample {SortValue(), 1, -3, qint64(1) << 60, 1.0, 0.5, nan, nan,
        -std::numeric_limits<double>::infinity(), "a", "A", "b", "",
        QDateTime::fromSecsSinceEpoch(5), QDateTime::fromSecsSinceEpoch(1)};
    const QCollator collator = sortCollator();
    auto less
        = [&](const SortValue &a, const SortValue &b) { return sortValueLess(a, b, collator); };
    // Two keys tie when neither goes before the other, which is how a sort sees it; no equality
    // operator is involved.
    auto equivalent
        = [&](const SortValue &a, const SortValue &b) { return !less(a, b) && !less(b, a); };
    for (const SortValue &a : sample) {
        EXPECT_FALSE(less(a, a));
        for (const SortValue &b : sample) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a));
            }
            for (const SortValue &c : sample) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c));
                }
                // A plain < on doubles fails here: NaN would tie with both 0.5 and 1, yet 0.5 is
                // less than 1. Giving NaN a fixed rank avoids that.
                if (equivalent(a, b) && equivalent(b, c)) {
                    EXPECT_TRUE(equivalent(a, c));
                }
            }
        }
    }
}

TEST(DataTableSort, GridItemsAndColumnLayout)
{
    // With no minimum given the item falls back to 10, while the given maximum of 200 is kept. A
    // collapsing column differs from a growing one in its minimum of 0.
    const GridItem flexible = ColumnWidth::flexible(std::nullopt, 200.0).toGridItem();
    EXPECT_EQ(flexible.minimum, 10);
    EXPECT_EQ(flexible.maximum, 200);
    EXPECT_EQ(ColumnWidth::growCollapse().toGridItem().minimum, 0);
    EXPECT_EQ(ColumnWidth::grow().toGridItem().minimum, 10);
    EXPECT_TRUE(ColumnWidth::fixed(100).toGridItem().fixed);
    // The settings window's table: a growing name beside 100 points of actions.
    EXPECT_EQ(layoutColumns(
                  {ColumnWidth::grow().toGridItem(), ColumnWidth::fixed(100).toGridItem()}, 500),
        (std::vector<double> {400, 100}));
    // An even split would be 300 each, but the first column stops at its maximum of 200, so the
    // growing one takes the other 400.
    EXPECT_EQ(layoutColumns({flexible, ColumnWidth::grow().toGridItem()}, 600),
        (std::vector<double> {200, 400}));
}

TEST(DataTable, HeaderPressesCycleAndNewDataKeepsTheSort)
{
    DataTable<Fruit> table({{"banana", 10}, {"Apple", 9}, {"cherry", 100}}, fruitColumns());
    showLaidOut(&table, QSize(400, 300));
    // Until a header is pressed the rows stay in the order they were given.
    EXPECT_EQ(names(table.sortedData()), (QStringList {"banana", "Apple", "cherry"}));

    table.handleSort(QStringLiteral("name"));
    EXPECT_EQ(names(table.sortedData()), (QStringList {"Apple", "banana", "cherry"}));
    table.handleSort(QStringLiteral("name"));
    EXPECT_EQ(names(table.sortedData()), (QStringList {"cherry", "banana", "Apple"}));
    table.handleSort(QStringLiteral("name"));
    // The third press goes back to ascending instead of clearing the sort.
    EXPECT_EQ(table.sortDirection(), SortDirection::ascending);
    table.handleSort(QStringLiteral("count"));
    // A new column starts its own cycle. Had the name column's ascending state carried over, this
    // press would have given descending.
    EXPECT_EQ(table.sortDirection(), SortDirection::ascending);
    // Numeric order is 9, 10, 100. Sorting the cell texts would give 10, 100, 9 and so banana,
    // cherry, Apple.
    EXPECT_EQ(names(table.sortedData()), (QStringList {"Apple", "banana", "cherry"}));

    table.setData({{"fig", 3}, {"date", 1}});
    // The count sort is applied to the new rows without another press, so date (1) comes before
    // fig (3).
    EXPECT_EQ(names(table.sortedData()), (QStringList {"date", "fig"}));

    // A sortable column without a key or an order sorts nothing and says so.
    EXPECT_EQ(table.headerCell(2)->focusPolicy(), Qt::NoFocus);
    // The bare header text, without the "sortable" suffix the other columns get, tells a screen
    // reader that pressing does nothing.
    EXPECT_EQ(table.headerAccessibleName(2), QStringLiteral("Note"));
}

// Goes through real input events on the header cells, where the previous test calls handleSort
// directly. Each input advances the sort the last one left.
TEST(DataTable, ClickSpaceAndEnterOnHeadersSort)
{
    DataTable<Fruit> table({{"b", 2}, {"a", 1}}, fruitColumns());
    showLaidOut(&table, QSize(400, 300));
    QWidget *name = table.headerCell(0);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(table.sortDirection(), SortDirection::ascending);
    EXPECT_EQ(table.headerAccessibleName(0), QStringLiteral("Name, sorted ascending"));
    EXPECT_EQ(table.headerAccessibleName(1), QStringLiteral("Count, sortable"));
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClick(name, Qt::Key_Space);
    EXPECT_EQ(table.headerAccessibleName(0), QStringLiteral("Name, sorted descending"));
    QWidget *count = table.headerCell(1);
    count->setFocus(Qt::TabFocusReason);
    QTest::keyClick(count, Qt::Key_Return);
    EXPECT_EQ(table.sortColumn(), QStringLiteral("count"));
    // The header cell's own accessible object must report the same sort state as
    // headerAccessibleName, as this object is what assistive tools query.
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(count);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Count, sorted ascending"));
}

TEST(DataTable, AccessibleNameFallsBackToDataTable)
{
    DataTable<Fruit> plain({}, fruitColumns());
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Table);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Data Table"));
    // The padding has to be spelled out here because the name comes after it in the argument list.
    DataTable<Fruit> named({}, fruitColumns(), CellPadding::normal, QStringLiteral("Fruit"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&named)->text(QAccessible::Name),
        QStringLiteral("Fruit"));
}

TEST(DataTable, HeaderScrollsWithTheRowsAndStaysOnTopOfWidgets)
{
    std::vector<Fruit> rows;
    for (int i = 0; i < 500; ++i) {
        rows.push_back({QStringLiteral("row %1").arg(i), i});
    }
    auto columns = fruitColumns();
    // This becomes column 3. Its factory makes a real button for a cell, unlike the text columns,
    // so the live widget count below depends on it.
    columns.push_back({.id = QStringLiteral("actions"),
        .header = QStringLiteral("Actions"),
        .width = ColumnWidth::fixed(100),
        .alignment = CellAlignment::center,
        .widget = [](const Fruit &) { return new QPushButton(QStringLiteral("Edit")); }});
    DataTable<Fruit> table(rows, columns, CellPadding::condensed);
    showLaidOut(&table, QSize(500, 300));
    // Widgets only near the view: far fewer than 500.
    EXPECT_GT(table.liveWidgetCount(), 0);
    EXPECT_LT(table.liveWidgetCount(), 40);
    EXPECT_EQ(table.headerCell(0)->y(), 0);

    table.setFocus();
    QTest::keyClick(&table, Qt::Key_End);
    const int bottom = table.verticalScrollBar()->value();
    EXPECT_EQ(bottom, table.verticalScrollBar()->maximum());
    // The header is not pinned to the view: its y is 0 at the top and minus the scroll value
    // further down.
    EXPECT_EQ(table.headerCell(0)->y(), -bottom);
    // Checked again after the jump to the end, so that buttons from rows left behind do not pile
    // up.
    EXPECT_LT(table.liveWidgetCount(), 40);
    QTest::keyClick(&table, Qt::Key_Home);
    EXPECT_EQ(table.verticalScrollBar()->value(), 0);
    QTest::keyClick(&table, Qt::Key_PageDown);
    // Home has just reset the value to 0, so one page down lands on exactly one page step.
    EXPECT_EQ(table.verticalScrollBar()->value(), table.verticalScrollBar()->pageStep());
    // The header is drawn over any row widget that slides under it.
    QWidget *viewport = table.viewport();
    // Qt paints later siblings over earlier ones, and a new child goes to the end of the list.
    // Buttons created while scrolling would therefore cover the header unless it is raised again.
    EXPECT_EQ(viewport->children().last(), table.headerCell(3));
}

TEST(DataTable, LastColumnKeepsTwelveTrailingPointsAndLinesSeparateCells)
{
    // Text pressed against both sides of its cells: a leading first column and a trailing last.
    const std::vector<DataTableColumn<Fruit>> edges {
        {.id = QStringLiteral("a"),
            .header = QStringLiteral("A"),
            .text = [](const Fruit &) { return QStringLiteral("IIII"); }},
        {.id = QStringLiteral("b"),
            .header = QStringLiteral("B"),
            .alignment = CellAlignment::trailing,
            .text = [](const Fruit &) { return QStringLiteral("IIII"); }}};
    struct Case
    {
        const char *name;
        CellPadding padding;
        // The expected gap before the first column's text; the gap after the last column's text is
        // 12 for every padding.
        int leading;
    };
    const Case cases[] = {{"condensed", CellPadding::condensed, 12},
        {"normal", CellPadding::normal, 16}, {"spacious", CellPadding::spacious, 20}};
    for (const Case &c : cases) {
        DataTable<Fruit> table({{"a", 1}, {"b", 2}}, edges, c.padding);
        // The returned image is cropped to the widget, so cellRect coordinates index its pixels
        // directly.
        const QImage image = render(&table, QSize(300, 200));
        const Theme &theme = table.theme();
        const QColor background = overWhite(theme.bgColor.default_);
        const QRectF first = table.cellRect(0, 0);
        const QRectF last = table.cellRect(0, 1);
        // One scan line through the middle of the row is enough, because the vertical strokes of
        // "IIII" cross it.
        const int y = int(first.center().y());
        auto inked = [&](int x) { return colourDistance(image.pixelColor(x, y), background) > 40; };
        // Starts 2 pixels in so that the table's border is not taken for text. If no ink is found
        // the scan stops at the far side of the cell and the expectation fails.
        int left = int(first.left()) + 2;
        while (left < first.right() && !inked(left)) {
            ++left;
        }
        int right = int(last.right()) - 2;
        while (right > last.left() && !inked(right)) {
            --right;
        }
        // Glyph side bearings add a point or so.
        EXPECT_NEAR(left - first.left(), c.leading, 2) << c.name;
        // The right edge lies one past the last pixel: with an edge at 300 and ink ending at pixel
        // 287, the gap is 300 - 1 - 287 = 12.
        EXPECT_NEAR(last.right() - 1 - right, 12, 2) << c.name;

        const QColor separator = overWhite(theme.borderColor.default_);
        // Between the columns and under the first row a line; after the last row and column
        // only the table's own border.
        EXPECT_LE(colourDistance(image.pixelColor(int(first.right()) - 1, y), separator), 2)
            << c.name;
        EXPECT_LE(colourDistance(
                      image.pixelColor(int(last.center().x()), int(last.bottom()) - 1), separator),
            2)
            << c.name;
        EXPECT_LE(colourDistance(image.pixelColor(150, 2), overWhite(theme.bgColor.muted)), 2)
            << c.name;
    }
}

TEST(DataTableStates, SkeletonHeightsFollowThePadding)
{
    const Theme &theme = Theme::default_();
    // Normal padding gives 44 with no rows and 244 with five, so 40 per row. A negative row count
    // is treated as zero.
    const std::tuple<CellPadding, int, double> cases[] = {{CellPadding::condensed, 5, 196},
        {CellPadding::normal, 5, 244}, {CellPadding::spacious, 5, 292},
        {CellPadding::normal, 0, 44}, {CellPadding::normal, -4, 44}};
    for (auto [padding, rows, height] : cases) {
        EXPECT_EQ(dataTableSkeletonHeight(3, rows, padding, theme), height) << rows;
    }
    // Without columns there is no header either, so the height is 0 and not 44.
    EXPECT_EQ(dataTableSkeletonHeight(0, 5, CellPadding::normal, theme), 0);
    DataTableSkeleton skeleton;
    EXPECT_EQ(skeleton.sizeHint().height(), 244);
    showLaidOut(&skeleton, QSize(300, 244));
    EXPECT_EQ(skeleton.shimmer()->duration(), 1500);
    // The shimmer runs to the width the skeleton was just given, so this holds only after it has
    // been laid out at 300.
    EXPECT_EQ(skeleton.shimmer()->endValue().toDouble(), 300);
    // A loop count of -1 makes a Qt animation repeat until it is stopped.
    EXPECT_EQ(skeleton.shimmer()->loopCount(), -1);

    DataTableEmptyState empty;
    EXPECT_EQ(empty.message(), QStringLiteral("No data available"));
    EXPECT_EQ(empty.icon(), QStringLiteral("tray"));
}

TEST(DataTableStates, ContainerTitleIsAHeading)
{
    DataTableContainer container(QStringLiteral("Shortcuts"), QStringLiteral("Yours"), new QWidget);
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(container.titleText());
    // Stops the test here on null, since the next lines dereference the pointer.
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Shortcuts"));
    EXPECT_EQ(container.titleText()->resolvedFont().pixelSize(), 20);
    EXPECT_EQ(container.subtitleText()->resolvedColor(), container.theme().fgColor.muted);
}
