#pragma once

#include "HaldenKit/Components/AutocompleteItem.h"
#include "HaldenKit/Components/AutocompleteState.h"
#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QListView;
class QStackedLayout;

namespace HUI {

class AutocompleteMenuModel;

class Text;

// The suggestions of an autocomplete, narrowed by the shared text: items whose text the typed
// text begins (letter case aside, on whole characters). One list view over a model of the
// passing rows, painted from tokens, so ten thousand suggestions cost no widgets. The
// highlighted row is bgColor.neutral.muted; a click chooses a row, and so does Return in the
// input. The selection is the caller's.
class AutocompleteMenu
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    using Filter = std::function<bool(const AutocompleteItem &item)>;
    using SelectionCallback = std::function<void(const std::vector<AutocompleteItem> &selected)>;

    AutocompleteMenu(std::vector<AutocompleteItem> items, Binding<QSet<QString>> selectedItemIds,
        AutocompleteSelectionVariant variant = AutocompleteSelectionVariant::single,
        QWidget *parent = nullptr);
    ~AutocompleteMenu() override;

    AutocompleteMenu &items(std::vector<AutocompleteItem> items);
    // Replaces the typed-text filter (the typed text then plays no part).
    AutocompleteMenu &filterFn(Filter filter);
    AutocompleteMenu &emptyStateText(const QString &text);
    AutocompleteMenu &loading(bool isLoading);
    AutocompleteMenu &onSelectedChange(SelectionCallback callback);

    enum class Content { loading, empty, list };
    Content content() const;
    // Indices into the items of the rows shown.
    const std::vector<int> &filteredRows() const { return rows; }
    const AutocompleteItem &itemAtRow(int row) const;
    int highlightedIndex() const { return highlighted; }
    bool isSelected(const QString &id) const { return selection.get().contains(id); }
    bool showsIndicator() const;
    AutocompleteSelectionVariant selectionVariant() const { return variant; }
    double rowHeight() const;
    QListView *listView() const { return list; }
    AutocompleteState *state() const { return shared; }

    // What a click on a row does.
    void selectRow(int row);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void themeChanged() override;

private:
    void attach();
    void refilter();
    void typedTextChanged();
    void updateHighlightedItem();
    void followHighlightedId();
    void move(int rows);
    void setHighlighted(int row);
    void showContent();

    std::vector<AutocompleteItem> allItems;
    std::vector<QString> keys;
    std::vector<int> rows;
    Binding<QSet<QString>> selection;
    AutocompleteSelectionVariant variant;
    Filter customFilter;
    SelectionCallback selectionCallback;
    QString emptyText = QStringLiteral("No selectable options");
    bool isLoading = false;
    int highlighted = 0;
    QPointer<AutocompleteState> shared;
    QList<QMetaObject::Connection> connections;
    AutocompleteMenuModel *model;
    QStackedLayout *pages;
    QWidget *loadingPage;
    Text *emptyPage;
    QListView *list;
};

} // namespace HUI
