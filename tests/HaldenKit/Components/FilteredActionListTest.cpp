/*
 * Tests a filterable list at two levels. The free functions are checked on plain data first:
 * filtering turns items into the indices that pass, grouping turns those indices into heading and
 * item rows, and a small function picks which view to show. The widget tests then type into the
 * search field and read the effect from the rows, the list view's model, the binding and the
 * callbacks. Keys go to the search field even when they move or choose a row.
 */
#include "ComponentTestSupport.h"
#include "OverlayFixture.h"

#include "HaldenKit/Components/FilteredActionList.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Leaves the other fields at their defaults, so a test sets just those it is about.
FilteredActionListItem item(const QString &id, const QString &text)
{
    FilteredActionListItem made;
    made.id = id;
    made.text = text;
    return made;
}

// Maps filter results back to ids in the order given, so one comparison checks both which items
// passed and their order.
QStringList ids(const std::vector<FilteredActionListItem> &items, const std::vector<int> &indices)
{
    QStringList list;
    for (int i : indices) {
        list << items[size_t(i)].id;
    }
    return list;
}

} // namespace

TEST(FilteredActionList, FilterTrimsMatchesAnywhereAndKeepsTheItemsOrder)
{
    std::vector<FilteredActionListItem> items {
        item("abc", "abc"), item("xaby", "xaby"), item("b", "b")};
    // The label and the search text share no word, which lets the cases below tell which of the
    // two was matched.
    FilteredActionListItem alpha = item("alpha", "Alpha");
    alpha.searchText = QStringLiteral("gpt model");
    items.push_back(alpha);
    struct Case
    {
        const char *name;
        QString query;
        QStringList shown;
    };
    // In the second query the escape is a tab followed by "ab", with a no-break space at the end;
    // trimmed, it is "ab" and matches "abc" and "xaby". A line break stays part of the query, so
    // "ab" plus a line break matches nothing.
    const Case cases[] = {
        {"spaces only show everything", QStringLiteral("  \t "), {"abc", "xaby", "b", "alpha"}},
        {"surrounding spaces and tabs are ignored", QStringLiteral(" \tab\u00A0"), {"abc", "xaby"}},
        {"any case, prefix not ranked first", QStringLiteral("AB"), {"abc", "xaby"}},
        {"search text is searched", QStringLiteral("gpt"), {"alpha"}},
        {"search text replaces the label", QStringLiteral("alpha"), {}},
        {"a line break is not trimmed", QStringLiteral("ab\n"), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ids(items, filterActionListItems(items, c.query)), c.shown) << c.name;
    }

    QStringList heard;
    // Passes one fixed id whatever the query is, so a result of just "b" proves that the built-in
    // text match was not applied as well: "b" does not contain "AB".
    const FilteredActionListFilter onlyB
        = [&](const FilteredActionListItem &candidate, const QString &query) {
              heard << query;
              return candidate.id == QStringLiteral("b");
          };
    EXPECT_EQ(
        ids(items, filterActionListItems(items, QStringLiteral("  AB "), onlyB)), QStringList {"b"})
        << "a custom filter replaces the built-in rule";
    EXPECT_EQ(heard.value(0), QStringLiteral("AB")) << "trimmed, in the typed case";
    heard.clear();
    // A blank query lets every item through without calling the filter, which would have kept one.
    EXPECT_EQ(filterActionListItems(items, QStringLiteral(" "), onlyB).size(), items.size());
    EXPECT_TRUE(heard.isEmpty()) << "not asked about an empty query";
}

// The limit counts the characters a reader sees, not UTF-16 units, and the ellipsis comes on top:
// "Hello world" with a limit of 5 shows five letters and the ellipsis.
TEST(FilteredActionList, DisplayTextCutsAfterWholeCharacters)
{
    struct Case
    {
        const char *name;
        QString text;
        std::optional<int> limit;
        QString shown;
    };
    // Four regional indicators make two flags, and each indicator takes two UTF-16 units. The
    // string is thus nine units but three visible characters, and a limit of 1 has to keep the
    // first four units.
    const QString flags = QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7x");
    const Case cases[] = {
        {"longer than the limit", QStringLiteral("Hello world"), 5, QStringLiteral("Hello\u2026")},
        {"exactly the limit stays whole", QStringLiteral("Hello"), 5, QStringLiteral("Hello")},
        {"zero shows the ellipsis alone", QStringLiteral("Hi"), 0, QStringLiteral("\u2026")},
        {"empty stays empty", QString(), 0, QString()},
        {"negative shows everything", QStringLiteral("Hello world"), -1,
            QStringLiteral("Hello world")},
        {"no limit", QStringLiteral("Hello world"), std::nullopt, QStringLiteral("Hello world")},
        {"a flag counts once", flags, 1, QStringLiteral("\U0001F1E9\U0001F1EA\u2026")},
    };
    for (const Case &c : cases) {
        FilteredActionListItem made = item("x", c.text);
        made.maxDisplayLength = c.limit;
        EXPECT_EQ(made.displayText(), c.shown) << c.name;
    }
    // Label and disabled state both differ from the item it is compared with; the shared id is
    // enough.
    FilteredActionListItem other = item("x", "Other");
    other.disabled = true;
    EXPECT_EQ(item("x", "One"), other) << "equal by id alone";
}

TEST(FilteredActionList, GroupsShowOnlyTheirPassingItemsUnderTheirHeading)
{
    // Item "c" names a group that is not in the list and "d" names none, so both drop out of a
    // grouped view. Groups g1 and g3 share the key "one", so "a" appears under each.
    std::vector<FilteredActionListItem> items {
        item("a", "a"), item("b", "b"), item("c", "c"), item("d", "d")};
    items[0].groupId = QStringLiteral("one");
    items[1].groupId = QStringLiteral("two");
    items[2].groupId = QStringLiteral("missing");
    const std::vector<FilteredActionListGroup> groups {
        {QStringLiteral("g1"), QStringLiteral("one"), QStringLiteral("One")},
        {QStringLiteral("g2"), QStringLiteral("two"), std::nullopt},
        {QStringLiteral("g3"), QStringLiteral("one"), QStringLiteral("Again")},
    };
    using Kind = FilteredActionListRow::Kind;
    // Flattens the rows to strings, "#" and the title for a heading and the id for an item. A
    // row's index points into the groups for a heading and into the items otherwise, so the kind
    // must be read first. The title is dereferenced unchecked, which relies on untitled groups
    // producing no heading row.
    auto shape = [&](const std::optional<std::vector<FilteredActionListGroup>> &g,
                     std::vector<int> passing) {
        QStringList out;
        for (const FilteredActionListRow &row : filteredActionListRows(items, g, passing)) {
            out << (row.kind == Kind::heading ? QStringLiteral("#") + *(*g)[size_t(row.index)].title
                                              : items[size_t(row.index)].id);
        }
        return out;
    };
    EXPECT_EQ(shape(groups, {0, 1, 2, 3}), (QStringList {"#One", "a", "b", "#Again", "a"}))
        << "no heading without a title; items of no group are not shown; a shared key shows twice";
    EXPECT_EQ(shape(groups, {1}), QStringList {"b"})
        << "a group with nothing left loses its heading";
    // An empty list of groups differs from no list: with the first no item has a group to appear
    // in, with the second the passing items show ungrouped, in the order of the indices.
    EXPECT_TRUE(shape(std::vector<FilteredActionListGroup> {}, {0, 1}).isEmpty());
    EXPECT_EQ(shape(std::nullopt, {3, 0}), (QStringList {"d", "a"}));

    // Setting the second flag turns loading into ungrouped although the first is still set, so
    // rows that are there win over the loading state.
    EXPECT_EQ(filteredActionListContent(true, false, false), FilteredActionListContent::loading);
    EXPECT_EQ(filteredActionListContent(true, true, false), FilteredActionListContent::ungrouped);
    EXPECT_EQ(filteredActionListContent(false, false, true), FilteredActionListContent::empty);
    EXPECT_EQ(filteredActionListContent(false, true, true), FilteredActionListContent::grouped);
}

// Follows one list through a whole session: narrow, move, choose, filter down to nothing, clear.
TEST(FilteredActionList, TypingNarrowsTheRowsAndUpDownEnterChoose)
{
    QStringList chosen;
    std::vector<FilteredActionListItem> items;
    for (const char *name : {"model-1", "model-2", "other", "model-3"}) {
        FilteredActionListItem made = item(name, name);
        // The id is captured by value because the loop's item is gone by the time the action runs.
        made.onAction = [&chosen, id = made.id] { chosen << id; };
        items.push_back(made);
    }
    items[1].disabled = true;
    FilteredActionListOptions options;
    options.autoFocus = false;
    FilteredActionList list(items, options);
    showLaidOut(&list, QSize(320, 300));
    QLineEdit *field = list.searchField();
    field->setFocus();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Filter..."));

    // Leaves model-1, model-2 and model-3 as rows 0, 1 and 2, with the disabled model-2 in the
    // middle.
    QTest::keyClicks(field, QStringLiteral("model"));
    EXPECT_EQ(list.rows().size(), 3u);
    // Under the three rows the list's own fill, not whatever lay behind the opaque viewport.
    QWidget *viewport = list.listView()->viewport();
    const QImage shown = list.grab().toImage();
    // A point four pixels above the viewport's bottom edge, below the last row. It is in logical
    // pixels, while the grabbed image is in device pixels, hence the scaling in the check.
    const QPoint under
        = viewport->mapTo(&list, QPoint(viewport->width() / 2, viewport->height() - 4));
    EXPECT_EQ(shown.pixelColor(under * shown.devicePixelRatio()),
        list.theme().bgColor.default_.toQColor());
    EXPECT_EQ(list.listView()->model()->rowCount(), 3);
    EXPECT_EQ(list.currentRow(), 0) << "the first match is current after typing";
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list.currentRow(), 2) << "the disabled row is skipped";
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(list.currentRow(), 2) << "stays on the last row";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList {"model-3"});

    // Typed after what is already there, so the query is now "modelzz".
    QTest::keyClicks(field, QStringLiteral("zz"));
    EXPECT_EQ(list.shownContent(), FilteredActionListContent::empty);
    // A screen reader hears why the rows went: the painted message is a named status.
    QAccessibleInterface *status = QAccessible::queryAccessibleInterface(list.emptyView());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->role(), QAccessible::StatusBar);
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("No items found"));
    // The same accessible interface is read again, so the name has to follow the new text without
    // a fresh query.
    list.emptyStateText(QStringLiteral("No models"));
    EXPECT_EQ(status->text(QAccessible::Name), QStringLiteral("No models"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.size(), 1) << "Enter with nothing shown chooses nothing";
    EXPECT_TRUE(list.clearButton()->isVisibleTo(&list));
    // Clearing empties the field, hides the button and brings all four rows back, the disabled one
    // included.
    QTest::mouseClick(list.clearButton(), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(list.clearButton()->isVisibleTo(&list));
    EXPECT_EQ(list.rows().size(), 4u);
}

// Marks by id are meant to change on a long list without disturbing it. The test scrolls far down,
// changes the marks, sets the same items again, and expects no model reset, the same current row
// and the same scroll position.
TEST(FilteredActionList, SharedItemsAndMarksByIdChangeNoRowsAndChooseThroughTheOwner)
{
    QStringList ownActions;
    std::vector<FilteredActionListItem> made;
    // Enough rows to need scrolling in a view 300 high. Item 0 alone is selected by its own flag.
    for (int i = 0; i < 200; ++i) {
        FilteredActionListItem row
            = item(QStringLiteral("m%1").arg(i), QStringLiteral("model %1").arg(i));
        row.selected = i == 0;
        row.onAction = [&ownActions, id = row.id] { ownActions << id; };
        made.push_back(row);
    }
    const FilteredActionListItems shared
        = std::make_shared<const std::vector<FilteredActionListItem>>(made);
    QStringList chosen;
    FilteredActionListOptions options;
    options.autoFocus = false;
    options.selectionVariant = ActionListSelectionVariant::multiple;
    options.onChoose = [&chosen](const FilteredActionListItem &picked) { chosen << picked.id; };
    FilteredActionList list({}, options);
    list.setItems(shared);
    showLaidOut(&list, QSize(320, 300));
    // Compares addresses, so an equal copy would fail.
    EXPECT_EQ(&list.items(), shared.get()) << "the items were copied on the way in";

    QLineEdit *field = list.searchField();
    field->setFocus();
    // The first press lands on row 0, so 150 presses end on row 149.
    for (int i = 0; i < 150; ++i) {
        QTest::keyClick(field, Qt::Key_Down);
    }
    const int scrolled = list.listView()->verticalScrollBar()->value();
    // At zero, the later comparison of scroll positions would prove nothing.
    ASSERT_GT(scrolled, 0);
    QAbstractItemModel *model = list.listView()->model();
    // Created after the first fill, so it counts just the resets caused by the calls below.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    const auto mark
        = [&](int row) { return model->index(row, 0).data(Qt::CheckStateRole).toInt(); };
    EXPECT_EQ(mark(0), Qt::Checked) << "without marks by id the items' own show";

    // Once a set of ids is given it decides all the marks: row 0 loses its mark although its own
    // flag is still on.
    list.setSelectedIds(QSet<QString> {QStringLiteral("m149")});
    list.setItems(shared);
    EXPECT_EQ(mark(0), Qt::Unchecked);
    EXPECT_EQ(mark(149), Qt::Checked);
    EXPECT_EQ(resets.count(), 0) << "new marks or the same items rebuilt the rows";
    EXPECT_EQ(list.currentRow(), 149);
    EXPECT_EQ(list.listView()->verticalScrollBar()->value(), scrolled);

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList {"m149"});
    EXPECT_TRUE(ownActions.isEmpty()) << "the owner's choosing stands for the item's own action";
    // Taking the set away brings the items' own flags back.
    list.setSelectedIds(std::nullopt);
    EXPECT_EQ(mark(0), Qt::Checked);
}

// The text can live in the caller's binding or inside the list. effectiveFilterValue gives the
// text in use in either case, and the rows must follow it wherever it is kept.
TEST(FilteredActionList, TheFilterTextLivesWhereTheCallerPutIt)
{
    struct Case
    {
        const char *name;
        bool binding;
        bool callback;
        QString bindingAfterTyping;
    };
    // With a binding but no callback, typing "ab" leaves the caller's text empty while the list
    // still filters by "ab".
    const Case cases[] = {
        {"binding and callback: typing edits the binding", true, true, QStringLiteral("ab")},
        {"binding without callback: typing into an empty one stays inside", true, false, QString()},
        {"callback without binding: kept inside, still told", false, true, QString()},
    };
    for (const Case &c : cases) {
        Binding<QString> text {QString()};
        QStringList told;
        FilteredActionListOptions options;
        options.autoFocus = false;
        if (c.binding) {
            options.filterValue = text;
        }
        if (c.callback) {
            options.onFilterChange = [&](const QString &value) { told << value; };
        }
        FilteredActionList list({item("ab", "ab"), item("cd", "cd")}, options);
        QTest::keyClicks(list.searchField(), QStringLiteral("ab"));
        EXPECT_EQ(text.get(), c.bindingAfterTyping) << c.name;
        EXPECT_EQ(list.effectiveFilterValue(), QStringLiteral("ab")) << c.name;
        EXPECT_EQ(list.rows().size(), 1u) << c.name;
        if (c.callback) {
            // One report for each typed character, with the whole text so far.
            EXPECT_EQ(told, (QStringList {"a", "ab"})) << c.name;
            told.clear();
            list.clearFilter();
            // A clear is reported twice, both times with an empty text, so an owner must accept
            // the repeat.
            EXPECT_EQ(told, (QStringList {"", ""})) << c.name << ": the clear, then the change";
        }
    }

    Binding<QString> text {QString()};
    FilteredActionListOptions options;
    options.filterValue = text;
    FilteredActionList list({item("ab", "ab"), item("cd", "cd")}, options);
    // Set after the list was built, so the field and the rows have to follow a change made from
    // outside.
    text.set(QStringLiteral("cd"));
    EXPECT_EQ(list.searchField()->text(), QStringLiteral("cd"))
        << "a caller's non-empty text shows";
    EXPECT_EQ(list.rows().size(), 1u);
}

// Loading drives two indicators. The large one gives way as soon as there are rows, while the
// spinner in the field stays for as long as the option is set.
TEST(FilteredActionList, LoadingShowsTheSpinnerAndTheFieldTakesTheFocusWhenShown)
{
    FilteredActionListOptions options;
    options.isLoading = true;
    OverlayWindow w;
    auto *list = new FilteredActionList({}, options);
    w.pageLayout->addWidget(list);
    nextTurn();
    EXPECT_EQ(list->shownContent(), FilteredActionListContent::loading);
    EXPECT_TRUE(list->loadingView()->isVisible());
    EXPECT_TRUE(list->fieldSpinner()->isVisible());
    list->setItems({item("a", "a")});
    EXPECT_EQ(list->shownContent(), FilteredActionListContent::ungrouped);
    EXPECT_TRUE(list->fieldSpinner()->isVisible()) << "rows shown, the field still spins";
    // The focus arrives some time after the list is shown, so it is polled for, up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->searchField()->hasFocus(); }, 2000))
        << "autofocus after it appears";
}
