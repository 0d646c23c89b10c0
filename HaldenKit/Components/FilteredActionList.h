#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/FilteredActionListItem.h"
#include "HaldenKit/Components/TextInputStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QLineEdit;
class QListView;
class QStackedWidget;

namespace HUI {

class FilteredActionListModel;
class FilteredActionListSearch;

struct FilteredActionListOptions
{
    // Present (even empty): grouped display, where items outside every group are not shown.
    std::optional<std::vector<FilteredActionListGroup>> groups;
    QString placeholderText = QStringLiteral("Filter...");
    // The caller's filter text; none: the list keeps the typed text itself.
    std::optional<Binding<QString>> filterValue;
    std::function<void(const QString &)> onFilterChange;
    FilteredActionListFilter customFilter;
    QString emptyStateText = QStringLiteral("No items found");
    std::optional<ActionListSelectionVariant> selectionVariant;
    bool showDividers = false;
    ActionListVariant variant = ActionListVariant::inset;
    TextInputSize inputSize = TextInputSize::medium;
    bool isLoading = false;
    bool autoFocus = true;
    // Present: what choosing an item runs, instead of the item's own onAction.
    std::function<void(const FilteredActionListItem &)> onChoose;
};

// What the list area shows, the first that applies.
enum class FilteredActionListContent { loading, empty, grouped, ungrouped };
FilteredActionListContent filteredActionListContent(bool isLoading, bool anyPassing, bool grouped);

// A row of the list area: an item, or a group's heading.
struct FilteredActionListRow
{
    enum class Kind { item, heading };
    Kind kind;
    int index; // into the items or the groups
    int group = -1; // the group an item row is shown in
};

// The rows of the list area for the passing items: in item order, or per group in group order
// (a group with no passing item shows nothing, not even its heading).
std::vector<FilteredActionListRow> filteredActionListRows(
    const std::vector<FilteredActionListItem> &items,
    const std::optional<std::vector<FilteredActionListGroup>> &groups,
    const std::vector<int> &passing);

// A search field over a list of rows narrowed as the user types. The rows are values painted
// by the action-list row painter in one list view, so a long list costs no widgets and a
// keystroke repaints only the rows.
//
//     HUI::FilteredActionListOptions options;
//     options.onFilterChange = [=](const QString &text) { … };
//     auto *list = new HUI::FilteredActionList(models, options);
//
// Up and Down in the field move the current row (it looks hovered); Enter chooses it.
class FilteredActionList
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit FilteredActionList(std::vector<FilteredActionListItem> items,
        FilteredActionListOptions options = {}, QWidget *parent = nullptr);
    ~FilteredActionList() override;

    FilteredActionList &placeholderText(const QString &text);
    FilteredActionList &emptyStateText(const QString &text);
    FilteredActionList &customFilter(FilteredActionListFilter filter);
    FilteredActionList &selectionVariant(std::optional<ActionListSelectionVariant> variant);
    FilteredActionList &showDividers(bool show);
    FilteredActionList &variant(ActionListVariant variant);
    FilteredActionList &inputSize(TextInputSize size);
    FilteredActionList &loading(bool loading);

    void setItems(std::vector<FilteredActionListItem> items);
    // The same items as before (the same storage) cost nothing.
    void setItems(FilteredActionListItems items);
    void setGroups(std::optional<std::vector<FilteredActionListGroup>> groups);
    const std::vector<FilteredActionListItem> &items() const { return *allItems; }
    // Marks by id that stand for the items' own `selected` (none: the items' own); a change
    // repaints the rows in view and keeps the rows, the current row and the scroll position.
    void setSelectedIds(std::optional<QSet<QString>> ids);
    std::optional<bool> isSelected(const FilteredActionListItem &item) const;
    const FilteredActionListOptions &options() const { return config; }

    QString effectiveFilterValue() const;
    // What the clear button does.
    void clearFilter();
    std::vector<int> filteredItems() const;
    FilteredActionListContent shownContent() const;
    const std::vector<FilteredActionListRow> &rows() const { return shownRows; }
    // The keyboard's current row in rows(), or -1.
    int currentRow() const;
    void setCurrentRow(int row);
    // Runs the action of the item at rows()[row].
    void choose(int row);

    QLineEdit *searchField() const;
    QListView *listView() const { return view; }
    QWidget *clearButton() const;
    QWidget *fieldSpinner() const;
    QWidget *loadingView() const { return loadingPage; }
    QWidget *emptyView() const { return emptyPage; }

protected:
    void themeChanged() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool externalInEffect() const;
    void typed(const QString &text);
    void valueInEffectChanged();
    void refilter();
    std::vector<int> passingItems();
    void moveCurrent(int step);

    FilteredActionListItems allItems;
    std::optional<QSet<QString>> selectedIds;
    FilteredActionListOptions config;
    QString internalValue;
    QString handledValue;
    bool clearing = false;
    std::vector<FilteredActionListRow> shownRows;
    std::vector<int> passing;
    // The items' filterable texts folded once, and the needle the passing items were found for
    // through them (empty when found otherwise): typing on narrows among the last matches.
    std::vector<QString> foldedTexts;
    QString passingNeedle;
    FilteredActionListSearch *search;
    QWidget *rule;
    QStackedWidget *area;
    QListView *view;
    FilteredActionListModel *model;
    QWidget *loadingPage;
    QWidget *emptyPage;
};

} // namespace HUI
