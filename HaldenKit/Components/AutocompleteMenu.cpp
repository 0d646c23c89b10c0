/*
 * Narrows a set of suggestions to the rows that pass the filter, highlights one of them and writes
 * choices to the caller's selection. refilter() fills rows with indices into allItems, and the
 * model, the delegate and the selection code reach the items through them. The AutocompleteState
 * found among the parent widgets brings in typed text, moves and choices; the menu hands back the
 * highlighted item, the chosen text and the request to close. New items, a new filter or new text
 * must end in refilter(), which resets the model and then picks the loading, empty or list page.
 */
#include "HaldenKit/Components/AutocompleteMenu.h"

#include "HaldenKit/Components/Autocomplete.h"
#include "HaldenKit/Components/AutocompleteMenuModel.h"
#include "HaldenKit/Components/AutocompleteRowDelegate.h"
#include "HaldenKit/Components/AutocompleteState.h"
#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Text.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QListView>
#include <QStackedLayout>

#include <cmath>

namespace HUI {

AutocompleteMenu::AutocompleteMenu(std::vector<AutocompleteItem> items,
    Binding<QSet<QString>> selectedItemIds, AutocompleteSelectionVariant selectionVariant,
    QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , selection(std::move(selectedItemIds))
    , variant(selectionVariant)
    , model(new AutocompleteMenuModel(this, this))
    , pages(new QStackedLayout(this))
    , loadingPage(new QWidget)
    , emptyPage(new Text)
    , list(new QListView)
{
    auto *spinnerRow = new QHBoxLayout(loadingPage);
    const int pad = int(theme().spacing().medium);
    spinnerRow->setContentsMargins(pad, pad, pad, pad);
    auto *spinner = new Spinner;
    spinner->size(SpinnerSize::small);
    spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
    emptyPage->multilineTextAlignment(TextAlignment::center);
    emptyPage->setContentsMargins(pad, pad, pad, pad);

    list->setModel(model);
    list->setItemDelegate(new AutocompleteRowDelegate(this, list));
    // The list measures one row and applies its size to the rest, which holds because the
    // delegate's size hint ignores the index.
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    // The focus stays in the input; rows answer clicks only.
    list->setFocusPolicy(Qt::NoFocus);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBar(new ListScrollBar);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setAccessibleName(tr("Suggestions"));
    connect(list, &QListView::clicked, this,
        [this](const QModelIndex &index) { selectRow(index.row()); });
    pages->addWidget(loadingPage);
    pages->addWidget(emptyPage);
    pages->addWidget(list);
    // The delegate reads the selection as it paints, so a changed selection needs a repaint and no
    // model reset.
    selection.observe(this, [this] { list->viewport()->update(); });
    this->items(std::move(items));
    themeChanged();
    // With no autocomplete above the menu this returns before refiltering, so items() must already
    // have filled the rows.
    attach();
}

AutocompleteMenu::~AutocompleteMenu() = default;

AutocompleteMenu &AutocompleteMenu::items(std::vector<AutocompleteItem> items)
{
    allItems = std::move(items);
    // keys[i] belongs to allItems[i], because the matches found among the keys are used as indices
    // into allItems. Until refilter() runs, rows still holds indices into the previous items.
    keys.clear();
    keys.reserve(allItems.size());
    for (const AutocompleteItem &item : allItems) {
        keys.push_back(autocompleteKey(item.text));
    }
    refilter();
    return *this;
}

AutocompleteMenu &AutocompleteMenu::filterFn(Filter filter)
{
    // An empty function brings the typed-text match back.
    customFilter = std::move(filter);
    refilter();
    return *this;
}

AutocompleteMenu &AutocompleteMenu::emptyStateText(const QString &text)
{
    // Kept as well as shown, because themeChanged() puts it on the page again.
    emptyText = text;
    emptyPage->setText(text);
    return *this;
}

AutocompleteMenu &AutocompleteMenu::loading(bool value)
{
    // Refiltering goes on behind the loading page, so clearing the flag reveals rows that are up
    // to date.
    isLoading = value;
    showContent();
    return *this;
}

AutocompleteMenu &AutocompleteMenu::onSelectedChange(SelectionCallback callback)
{
    selectionCallback = std::move(callback);
    return *this;
}

AutocompleteMenu::Content AutocompleteMenu::content() const
{
    if (isLoading) {
        return Content::loading;
    }
    return rows.empty() ? Content::empty : Content::list;
}

const AutocompleteItem &AutocompleteMenu::itemAtRow(int row) const
{
    // Unchecked, so the caller must pass a row below rows.size(). With rows {2, 5}, row 1 is
    // allItems[5].
    return allItems[size_t(rows[size_t(row)])];
}

bool AutocompleteMenu::showsIndicator() const
{
    // Single selection has no indicator until something is selected, so a first choice can change
    // the row height.
    return variant == AutocompleteSelectionVariant::multiple || !selection.get().isEmpty();
}

double AutocompleteMenu::rowHeight() const
{
    const Theme &t = theme();
    const auto type = t.typography().bodyMedium();
    double inner = std::ceil(QFontMetricsF(uiFont(type.size, type.weight, type.design)).height());
    if (showsIndicator()) {
        inner = qMax(inner, t.size().control.xsmall.size);
    }
    return inner + 2 * t.spacing().small;
}

void AutocompleteMenu::refilter()
{
    if (customFilter) {
        rows.clear();
        for (int i = 0; i < int(allItems.size()); ++i) {
            if (customFilter(allItems[size_t(i)])) {
                rows.push_back(i);
            }
        }
    } else {
        rows = autocompleteMatches(keys, shared ? shared->inputValue() : QString());
    }
    // Comes after rows is replaced: the model keeps no copy and reads the menu's rows live.
    model->reset();
    // Laid out now rather than on the list's next turn, so the narrowed rows are drawn in the
    // frame that shows the typed letter instead of one frame later.
    list->doItemsLayout();
    showContent();
    updateGeometry();
}

void AutocompleteMenu::showContent()
{
    switch (content()) {
    case Content::loading:
        pages->setCurrentWidget(loadingPage);
        break;
    case Content::empty:
        pages->setCurrentWidget(emptyPage);
        break;
    case Content::list:
        pages->setCurrentWidget(list);
        break;
    }
}

void AutocompleteMenu::attach()
{
    AutocompleteState *found = AutocompleteState::find(this);
    if (found == shared) {
        return;
    }
    // The previous state may live on elsewhere, and while connected it would still drive this
    // menu.
    for (const auto &connection : std::as_const(connections)) {
        disconnect(connection);
    }
    connections.clear();
    shared = found;
    if (shared) {
        connections << connect(shared, &AutocompleteState::inputValueChanged, this,
            &AutocompleteMenu::typedTextChanged);
        connections << connect(shared, &AutocompleteState::highlightedItemIdChanged, this,
            &AutocompleteMenu::followHighlightedId);
        connections << connect(
            shared, &AutocompleteState::moveRequested, this, &AutocompleteMenu::move);
        connections << connect(shared, &AutocompleteState::choiceRequested, this, [this] {
            // highlighted may point at no row: when nothing passes the filter it stays 0 while
            // rows is empty. The content check keeps a choice from landing on rows hidden behind
            // the loading page.
            if (highlighted >= 0 && highlighted < int(rows.size()) && content() == Content::list) {
                selectRow(highlighted);
            }
        });
    }
    refilter();
}

void AutocompleteMenu::typedTextChanged()
{
    // The rows must be narrowed before the highlight is reset and published, or the state would
    // receive an item of the old rows. Going from five rows with row 4 highlighted to two, the
    // model ignores the repaint of row 4 and repaints row 0.
    refilter();
    setHighlighted(0);
    updateHighlightedItem();
}

void AutocompleteMenu::updateHighlightedItem()
{
    if (!shared) {
        return;
    }
    shared->setHighlightedItem(highlighted >= 0 && highlighted < int(rows.size())
            ? std::optional<AutocompleteItem>(itemAtRow(highlighted))
            : std::nullopt);
}

void AutocompleteMenu::followHighlightedId()
{
    const std::optional<QString> id = shared ? shared->highlightedItemId() : std::nullopt;
    if (!id) {
        return;
    }
    // The first row with the id wins, and an id that is filtered out leaves the highlight where it
    // was. Nothing is published back, since the id came from the state.
    for (int row = 0; row < int(rows.size()); ++row) {
        if (itemAtRow(row).id == *id) {
            setHighlighted(row);
            return;
        }
    }
}

void AutocompleteMenu::move(int by)
{
    if (rows.empty() || content() != Content::list) {
        return;
    }
    const int last = int(rows.size()) - 1;
    const bool valid = highlighted >= 0 && highlighted <= last;
    // Moves stop at the ends instead of wrapping: with five rows, moving by 3 from row 3 gives
    // qBound(0, 6, 4), which is 4. A highlight outside the rows starts again at 0, whatever the
    // step.
    setHighlighted(valid ? qBound(0, highlighted + by, last) : 0);
    updateHighlightedItem();
}

void AutocompleteMenu::setHighlighted(int row)
{
    if (row == highlighted) {
        return;
    }
    const int before = highlighted;
    highlighted = row;
    // Both rows need repainting, and the old one may no longer exist; rowChanged() checks the
    // range.
    model->rowChanged(before);
    model->rowChanged(row);
    if (row < 0 || row >= int(rows.size())) {
        return;
    }
    list->scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
    if (QAccessible::isActive()) {
        // Keyboard focus never reaches the list, so assistive tools are told of the highlighted
        // row by an explicit focus event.
        QAccessibleEvent event(list, QAccessible::Focus);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

void AutocompleteMenu::selectRow(int row)
{
    if (row < 0 || row >= int(rows.size())) {
        return;
    }
    // Copied out first: setting the input value below runs refilter() through the state's signal,
    // after which the same row number may mean another item.
    const AutocompleteItem item = itemAtRow(row);
    QSet<QString> next;
    // Read before the selection is written, to be compared afterwards. In single mode a first
    // choice takes it from false to true, and the list must be laid out again for the new row
    // height.
    const bool hadIndicator = showsIndicator();
    if (variant == AutocompleteSelectionVariant::single) {
        next = {item.id};
        if (shared) {
            shared->setInputValueFromChoice(item.text);
            shared->setShowMenu(false);
        }
    } else {
        next = selection.get();
        if (next.contains(item.id)) {
            next.remove(item.id);
        } else {
            next.insert(item.id);
        }
        if (shared) {
            shared->setInputValue(QString());
        }
    }
    selection.set(next);
    if (hadIndicator != showsIndicator()) {
        list->doItemsLayout();
    }
    if (selectionCallback) {
        std::vector<AutocompleteItem> chosen;
        // Walks all items, not just the rows shown, so selected items hidden by the filter are
        // reported too, in item order. Selected ids with no matching item are left out.
        for (const AutocompleteItem &candidate : allItems) {
            if (next.contains(candidate.id)) {
                chosen.push_back(candidate);
            }
        }
        selectionCallback(chosen);
    }
}

QSize AutocompleteMenu::sizeHint() const
{
    if (content() != Content::list) {
        return pages->currentWidget()->sizeHint();
    }
    // Capped as a double before the conversion to int, so a huge list cannot overflow it. At a row
    // height of 32, 40000 rows would need 1280000 and get 1048576.
    const double height = std::min<double>(double(rows.size()) * rowHeight(), 1 << 20);
    return {240, int(std::ceil(height))};
}

bool AutocompleteMenu::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        attach();
        break;
    case QEvent::Show:
        // Repeated here because moving an ancestor to a new parent sends no ParentChange to this
        // widget.
        attach();
        attachedAutocompleteState(this);
        // A panel shown again starts at the first row, as one built afresh.
        setHighlighted(0);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void AutocompleteMenu::themeChanged()
{
    const Theme &t = theme();
    const auto type = t.typography().bodyMedium();
    emptyPage->setText(emptyText);
    emptyPage->font(uiFont(type.size, type.weight, type.design)).foregroundColor(t.fgColor.muted);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, t.bgColor.default_);
    list->setPalette(palette);
    list->viewport()->setAutoFillBackground(true);
    // Row height comes from the theme's type and spacing, so the sizes the list holds are out of
    // date.
    list->doItemsLayout();
}

} // namespace HUI
