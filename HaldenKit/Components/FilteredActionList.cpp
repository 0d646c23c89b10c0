#include "HaldenKit/Components/FilteredActionList.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {

struct InputMetrics
{
    TypographyToken font;
    double horizontalPadding;
    double verticalPadding;
};

InputMetrics inputMetrics(const Theme &theme, TextInputSize size)
{
    const auto &s = theme.spacing();
    const auto &t = theme.typography();
    switch (size) {
    case TextInputSize::small:
        return {t.bodySmall(), s.small, s.xxsmall};
    case TextInputSize::large:
        return {t.bodyLarge(), s.large, s.small};
    case TextInputSize::medium:
        break;
    }
    return {t.bodyMedium(), s.medium, s.xsmall};
}

ActionListRowItem rowItemOf(const FilteredActionListItem &item, std::optional<bool> selected)
{
    ActionListRowItem row;
    row.label = item.displayText();
    row.variant = item.variant;
    row.disabled = item.disabled;
    row.selected = selected;
    row.leadingVisual = item.leadingVisual;
    row.trailingVisual = item.trailingVisual;
    row.description = item.description;
    row.descriptionVariant = item.descriptionVariant;
    return row;
}

class ClearButton : public Pressable
{
public:
    explicit ClearButton(std::function<void()> action) : Pressable(std::move(action))
    {
        setAccessibleName(QObject::tr("Clear filter"));
        setFocusPolicy(Qt::NoFocus);
    }
    void setPixelSize(double size)
    {
        pixels = size;
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(theme().fgColor.muted.toQColor());
        painter.setFont(IconGlyphs::font(pixels));
        painter.drawText(
            rect(), Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("xmark.circle.fill")));
    }

private:
    double pixels = 16;
};

// The "nothing matches" message under a large magnifying glass, centred and wrapped. Painted,
// so it is described as a status for screen readers, named by its message.
class EmptyState
    : public QWidget
    , public ThemeClient
{
public:
    EmptyState() : ThemeClient(this)
    {
        describeAccessible(
            this, {.role = QAccessible::StatusBar, .name = [this] { return message; }});
    }
    void setText(const QString &text)
    {
        if (text == message) {
            return;
        }
        message = text;
        updateGeometry();
        update();
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    QString text() const { return message; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double icon = t.typography().titleMedium().size;
        const double top = t.spacing().xlarge;
        const double side = t.spacing().large;
        painter.setPen(t.fgColor.muted.toQColor());
        painter.setFont(IconGlyphs::font(icon));
        painter.drawText(QRectF(0, top, width(), icon), Qt::AlignCenter,
            IconGlyphs::glyph(QStringLiteral("magnifyingglass")));
        painter.setFont(t.typography().bodyMedium().font());
        painter.drawText(QRectF(side, top + icon + t.spacing().small, width() - 2 * side,
                             height() - top - icon - t.spacing().small),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message);
    }

private:
    QString message;
};

} // namespace

// The search field: icon, plain line edit, clear button while there is text, a spinner while
// loading; inset fill, border and medium radius.
class FilteredActionListSearch
    : public QWidget
    , public ThemeClient
{
public:
    explicit FilteredActionListSearch(FilteredActionList *owner)
        : ThemeClient(this)
        , icon(new Icon(QStringLiteral("magnifyingglass")))
        , field(new QLineEdit)
        , clear(new ClearButton([owner] { owner->clearFilter(); }))
        , spinner(new Spinner)
    {
        row = new QHBoxLayout(this);
        icon->color(Icon::ColorToken::muted);
        row->addWidget(icon);
        row->addWidget(field, 1);
        row->addWidget(clear);
        row->addWidget(spinner);
        field->setFrame(false);
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setAccessibleName(QObject::tr("Filter"));
        spinner->size(SpinnerSize::small);
        // The first key and the last erase show and hide the clear button: holding its room
        // keeps the field, and the panel around it, from being laid out and painted again.
        QSizePolicy keep = clear->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        clear->setSizePolicy(keep);
        clear->hide();
        spinner->hide();
    }

    void restyle(TextInputSize size, const QString &placeholder)
    {
        const Theme &t = theme();
        const InputMetrics m = inputMetrics(t, size);
        row->setContentsMargins(int(m.horizontalPadding), int(m.verticalPadding),
            int(m.horizontalPadding), int(m.verticalPadding));
        row->setSpacing(int(t.spacing().xsmall));
        const QFont font = m.font.font();
        field->setFont(font);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, t.fgColor.default_.toQColor());
        palette.setColor(QPalette::PlaceholderText, t.fgColor.muted.toQColor());
        field->setPalette(palette);
        field->setPlaceholderText(placeholder);
        icon->pixelSize(m.font.size);
        clear->setPixelSize(m.font.size);
        update();
    }

    QLineEdit *editor() const { return field; }
    QWidget *clearButton() const { return clear; }
    Spinner *progress() const { return spinner; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Surface {t.bgColor.inset, t.borderColor.default_, t.size().borderWidth.thin,
            t.size().borderRadius.medium}
            .paint(painter, rect());
    }

private:
    QHBoxLayout *row;
    Icon *icon;
    QLineEdit *field;
    ClearButton *clear;
    Spinner *spinner;
};

// The rows as an item model; heights are fixed per kind so the view never measures text.
class FilteredActionListModel : public QAbstractListModel
{
public:
    explicit FilteredActionListModel(FilteredActionList *owner)
        : QAbstractListModel(owner), owner(owner)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(owner->rows().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const FilteredActionListRow &row = owner->rows()[size_t(index.row())];
        if (row.kind == FilteredActionListRow::Kind::heading) {
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
                return owner->options().groups->at(size_t(row.index)).title.value_or(QString());
            }
            return {};
        }
        const FilteredActionListItem &item = owner->items()[size_t(row.index)];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return item.displayText();
        case Qt::AccessibleDescriptionRole:
            return item.description.value_or(QString());
        case Qt::CheckStateRole:
            if (owner->options().selectionVariant) {
                return owner->isSelected(item).value_or(false) ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const FilteredActionListRow &row = owner->rows()[size_t(index.row())];
        if (row.kind == FilteredActionListRow::Kind::heading) {
            return Qt::NoItemFlags;
        }
        Qt::ItemFlags flags = Qt::ItemNeverHasChildren;
        if (owner->options().selectionVariant) {
            flags |= Qt::ItemIsUserCheckable;
        }
        if (!owner->items()[size_t(row.index)].disabled) {
            flags |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        }
        return flags;
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void allChanged()
    {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    }
    void rowChanged(int row)
    {
        if (row >= 0 && row < rowCount()) {
            emit dataChanged(index(row), index(row));
        }
    }

    FilteredActionList *owner;
    int current = -1;
};

namespace {

class RowView : public QListView
{
public:
    using QListView::setViewportMargins;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The viewport is opaque and the rows fill only themselves: the strip under a short
        // list is the view's to paint.
        const int rows = model() ? model()->rowCount() : 0;
        const int below = rows > 0 ? visualRect(model()->index(rows - 1, 0)).bottom() + 1 : 0;
        if (below < viewport()->height()) {
            QPainter painter(viewport());
            painter.fillRect(QRect(0, below, viewport()->width(), viewport()->height() - below),
                palette().color(QPalette::Base));
        }
        QListView::paintEvent(event);
    }
};

class RowDelegate : public QStyledItemDelegate
{
public:
    RowDelegate(FilteredActionList *owner, FilteredActionListModel *model)
        : QStyledItemDelegate(owner), owner(owner), model(model)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const Theme &t = owner->theme();
        const FilteredActionListRow &row = owner->rows()[size_t(index.row())];
        const FilteredActionListOptions &config = owner->options();
        painter->fillRect(option.rect, t.bgColor.default_.toQColor());
        if (row.kind == FilteredActionListRow::Kind::heading) {
            const FilteredActionListGroup &group = config.groups->at(size_t(row.index));
            const QFont font = headingFont(t);
            const QString title = group.title.value_or(QString());
            const double h = t.spacing().small;
            const QRectF strip(option.rect.left(), option.rect.top(),
                std::min(double(option.rect.width()),
                    QFontMetricsF(font).horizontalAdvance(title) + 2 * h),
                option.rect.height());
            if (group.variant == FilteredActionListGroup::GroupVariant::filled) {
                painter->fillRect(strip, t.bgColor.neutral.muted.toQColor());
            }
            painter->setFont(font);
            painter->setPen(t.fgColor.muted.toQColor());
            painter->drawText(strip.adjusted(h, 0, -h, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
            return;
        }
        ActionListEnvironment environment;
        environment.variant = config.variant;
        environment.selectionVariant = config.selectionVariant;
        environment.showDividers = config.showDividers;
        ActionListRowState state;
        state.hovered = index.row() == model->current
            || ((option.state & QStyle::State_MouseOver) && (option.state & QStyle::State_Enabled));
        const FilteredActionListItem &item = owner->items()[size_t(row.index)];
        paintActionListRow(
            *painter, t, rowItemOf(item, owner->isSelected(item)), environment, state, option.rect);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const FilteredActionListRow &row = owner->rows()[size_t(index.row())];
        const Theme &t = owner->theme();
        int h = 0;
        if (row.kind == FilteredActionListRow::Kind::heading) {
            h = heights(t).heading;
        } else if (owner->items()[size_t(row.index)].description
            && owner->items()[size_t(row.index)].descriptionVariant
                == ActionListDescriptionVariant::block) {
            h = heights(t).block;
        } else {
            h = heights(t).plain;
        }
        return QSize(1, h);
    }

    bool editorEvent(
        QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &) override
    {
        // Choosing is the list's own; the check state is the caller's.
        return false;
    }

    void themeChanged() { cached.reset(); }

private:
    struct Heights
    {
        int plain, block, heading;
    };
    static QFont headingFont(const Theme &t)
    {
        TypographyToken token = t.typography().bodySmall();
        token.weight = FontWeight::semibold;
        return token.font();
    }
    const Heights &heights(const Theme &t) const
    {
        if (!cached) {
            ActionListRowItem plain;
            plain.label = QStringLiteral("X");
            ActionListRowItem block = plain;
            block.description = QStringLiteral("X");
            block.descriptionVariant = ActionListDescriptionVariant::block;
            cached = Heights {int(actionListRowHeight(t, plain)),
                int(actionListRowHeight(t, block)),
                int(std::ceil(QFontMetricsF(headingFont(t)).height() + 2 * t.spacing().xsmall))};
        }
        return *cached;
    }

    FilteredActionList *owner;
    FilteredActionListModel *model;
    mutable std::optional<Heights> cached;
};

} // namespace

FilteredActionListContent filteredActionListContent(bool isLoading, bool anyPassing, bool grouped)
{
    if (!anyPassing) {
        return isLoading ? FilteredActionListContent::loading : FilteredActionListContent::empty;
    }
    return grouped ? FilteredActionListContent::grouped : FilteredActionListContent::ungrouped;
}

std::vector<FilteredActionListRow> filteredActionListRows(
    const std::vector<FilteredActionListItem> &items,
    const std::optional<std::vector<FilteredActionListGroup>> &groups,
    const std::vector<int> &passing)
{
    std::vector<FilteredActionListRow> rows;
    if (!groups) {
        rows.reserve(passing.size());
        for (int index : passing) {
            rows.push_back({FilteredActionListRow::Kind::item, index});
        }
        return rows;
    }
    // One pass over the passing items into their groups' buckets, not one pass per group.
    QHash<QString, std::vector<int>> byGroupId;
    for (const FilteredActionListGroup &group : *groups) {
        byGroupId.insert(group.groupId, {});
    }
    for (int index : passing) {
        const std::optional<QString> &id = items[size_t(index)].groupId;
        if (!id) {
            continue;
        }
        if (auto bucket = byGroupId.find(*id); bucket != byGroupId.end()) {
            bucket->push_back(index);
        }
    }
    rows.reserve(passing.size() + groups->size());
    for (int g = 0; g < int(groups->size()); ++g) {
        const FilteredActionListGroup &group = (*groups)[size_t(g)];
        const std::vector<int> &members = *byGroupId.constFind(group.groupId);
        if (members.empty()) {
            continue;
        }
        if (group.title) {
            rows.push_back({FilteredActionListRow::Kind::heading, g, g});
        }
        for (int index : members) {
            rows.push_back({FilteredActionListRow::Kind::item, index, g});
        }
    }
    return rows;
}

FilteredActionList::FilteredActionList(
    std::vector<FilteredActionListItem> items, FilteredActionListOptions options, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , allItems(std::make_shared<const std::vector<FilteredActionListItem>>(std::move(items)))
    , config(std::move(options))
    , search(new FilteredActionListSearch(this))
    , rule(new QWidget)
    , area(new QStackedWidget)
    , view(new RowView)
    , model(new FilteredActionListModel(this))
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    auto *searchHolder = new QWidget;
    auto *holderRow = new QHBoxLayout(searchHolder);
    holderRow->addWidget(search);
    column->addWidget(searchHolder);
    column->addWidget(rule);
    column->addWidget(area, 1);
    setAutoFillBackground(true);
    rule->setAutoFillBackground(true);

    view->setModel(model);
    auto *delegate = new RowDelegate(this, model);
    view->setItemDelegate(delegate);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBar(new ListScrollBar);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // The rows are one Tab stop after the field, with the same arrows and Return: a screen
    // reader follows the current row there, which it cannot while the field keeps the focus.
    // Not on a click, which leaves the typing in the field.
    view->setFocusPolicy(Qt::TabFocus);
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    // Opaque: a keystroke repaints the rows and nothing behind them.
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    view->setAutoFillBackground(true);
    view->viewport()->setAutoFillBackground(true);
    connect(
        view, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });

    loadingPage = new QWidget;
    {
        auto *stack = new QVBoxLayout(loadingPage);
        stack->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        auto *spinner = new Spinner;
        auto *label = new Text(QStringLiteral("Loading..."));
        label->size(TextSize::bodyMedium).variant(TextVariant::muted);
        stack->addWidget(spinner, 0, Qt::AlignHCenter);
        stack->addWidget(label, 0, Qt::AlignHCenter);
    }
    auto *empty = new EmptyState;
    emptyPage = empty;
    area->addWidget(view);
    area->addWidget(loadingPage);
    area->addWidget(emptyPage);

    QLineEdit *field = search->editor();
    field->installEventFilter(this);
    view->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, &FilteredActionList::typed);
    if (config.filterValue) {
        config.filterValue->observe(this, [this] { valueInEffectChanged(); });
    }
    setFocusProxy(field);
    themeChanged();
    handledValue = effectiveFilterValue();
    internalValue = handledValue;
    field->setText(handledValue);
    search->clearButton()->setVisible(!handledValue.isEmpty());
    refilter();
}

FilteredActionList::~FilteredActionList() = default;

FilteredActionList &FilteredActionList::placeholderText(const QString &text)
{
    config.placeholderText = text;
    themeChanged();
    return *this;
}

FilteredActionList &FilteredActionList::emptyStateText(const QString &text)
{
    config.emptyStateText = text;
    static_cast<EmptyState *>(emptyPage)->setText(text);
    return *this;
}

FilteredActionList &FilteredActionList::customFilter(FilteredActionListFilter filter)
{
    config.customFilter = std::move(filter);
    passingNeedle.clear();
    refilter();
    return *this;
}

FilteredActionList &FilteredActionList::selectionVariant(
    std::optional<ActionListSelectionVariant> variant)
{
    config.selectionVariant = variant;
    model->reset();
    return *this;
}

FilteredActionList &FilteredActionList::showDividers(bool show)
{
    config.showDividers = show;
    view->viewport()->update();
    return *this;
}

FilteredActionList &FilteredActionList::variant(ActionListVariant variant)
{
    config.variant = variant;
    themeChanged();
    return *this;
}

FilteredActionList &FilteredActionList::inputSize(TextInputSize size)
{
    config.inputSize = size;
    themeChanged();
    return *this;
}

FilteredActionList &FilteredActionList::loading(bool loading)
{
    config.isLoading = loading;
    refilter();
    return *this;
}

void FilteredActionList::setItems(std::vector<FilteredActionListItem> items)
{
    setItems(std::make_shared<const std::vector<FilteredActionListItem>>(std::move(items)));
}

void FilteredActionList::setItems(FilteredActionListItems items)
{
    if (!items) {
        items = std::make_shared<const std::vector<FilteredActionListItem>>();
    }
    if (items == allItems) {
        return;
    }
    // New marks on the same rows (a choice in a multiple select) keep the rows, the current row
    // and the scroll position, and repaint only what shows.
    const bool sameRows = items->size() == allItems->size()
        && std::equal(items->begin(), items->end(), allItems->begin(),
            [](const FilteredActionListItem &a, const FilteredActionListItem &b) {
                return a.id == b.id && a.filterableText() == b.filterableText()
                    && a.disabled == b.disabled && a.groupId == b.groupId
                    && a.description.has_value() == b.description.has_value()
                    && a.descriptionVariant == b.descriptionVariant;
            });
    allItems = std::move(items);
    if (sameRows && !config.customFilter) {
        model->allChanged();
        return;
    }
    foldedTexts.clear();
    passingNeedle.clear();
    refilter();
}

void FilteredActionList::setSelectedIds(std::optional<QSet<QString>> ids)
{
    if (ids == selectedIds) {
        return;
    }
    selectedIds = std::move(ids);
    model->allChanged();
}

std::optional<bool> FilteredActionList::isSelected(const FilteredActionListItem &item) const
{
    return selectedIds ? std::optional(selectedIds->contains(item.id)) : item.selected;
}

void FilteredActionList::setGroups(std::optional<std::vector<FilteredActionListGroup>> groups)
{
    config.groups = std::move(groups);
    refilter();
}

bool FilteredActionList::externalInEffect() const
{
    // Without a binding the typed text stays here, also when a callback listens.
    if (!config.filterValue) {
        return false;
    }
    return bool(config.onFilterChange) || !config.filterValue->get().isEmpty();
}

QString FilteredActionList::effectiveFilterValue() const
{
    return externalInEffect() ? config.filterValue->get() : internalValue;
}

void FilteredActionList::typed(const QString &text)
{
    if (externalInEffect()) {
        config.filterValue->set(text);
        return;
    }
    internalValue = text;
    valueInEffectChanged();
}

void FilteredActionList::valueInEffectChanged()
{
    if (clearing) {
        return;
    }
    const QString value = effectiveFilterValue();
    QLineEdit *field = search->editor();
    if (field->text() != value) {
        field->setText(value);
    }
    search->clearButton()->setVisible(!value.isEmpty());
    if (value == handledValue) {
        return;
    }
    handledValue = value;
    if (config.onFilterChange) {
        config.onFilterChange(value);
    }
    internalValue = value;
    refilter();
}

void FilteredActionList::clearFilter()
{
    clearing = true;
    if (config.filterValue) {
        config.filterValue->set(QString());
    }
    internalValue.clear();
    if (config.onFilterChange) {
        config.onFilterChange(QString());
    }
    clearing = false;
    valueInEffectChanged();
}

std::vector<int> FilteredActionList::filteredItems() const
{
    return filterActionListItems(*allItems, effectiveFilterValue(), config.customFilter);
}

FilteredActionListContent FilteredActionList::shownContent() const
{
    return filteredActionListContent(config.isLoading, !passing.empty(), config.groups.has_value());
}

std::vector<int> FilteredActionList::passingItems()
{
    const QString query = trimSpacesAndTabs(effectiveFilterValue());
    if (config.customFilter || query.isEmpty()) {
        passingNeedle.clear();
        return filteredItems();
    }
    if (foldedTexts.size() != allItems->size()) {
        foldedTexts.clear();
        foldedTexts.reserve(allItems->size());
        for (const FilteredActionListItem &item : *allItems) {
            foldedTexts.push_back(item.filterableText().toCaseFolded());
        }
    }
    const QString needle = query.toCaseFolded();
    // A text holding the longer needle holds the shorter one inside it.
    const bool narrows = !passingNeedle.isEmpty() && needle.contains(passingNeedle);
    std::vector<int> found = filterFoldedTexts(foldedTexts, needle, narrows ? &passing : nullptr);
    passingNeedle = needle;
    return found;
}

void FilteredActionList::refilter()
{
    passing = passingItems();
    shownRows = filteredActionListRows(*allItems, config.groups, passing);
    // One height for every row lets the view lay out 10 000 rows without asking each.
    bool uniform = !config.groups;
    for (size_t i = 0; uniform && i < passing.size(); ++i) {
        const FilteredActionListItem &item = (*allItems)[size_t(passing[i])];
        uniform
            = !(item.description && item.descriptionVariant == ActionListDescriptionVariant::block);
    }
    view->setUniformItemSizes(uniform);
    model->current = -1;
    if (!trimSpacesAndTabs(effectiveFilterValue()).isEmpty()) {
        // Typing then Enter chooses the first match.
        for (int row = 0; row < int(shownRows.size()); ++row) {
            if (shownRows[size_t(row)].kind == FilteredActionListRow::Kind::item
                && !items()[size_t(shownRows[size_t(row)].index)].disabled) {
                model->current = row;
                break;
            }
        }
    }
    model->reset();
    search->progress()->setVisible(config.isLoading);
    switch (shownContent()) {
    case FilteredActionListContent::loading:
        area->setCurrentWidget(loadingPage);
        break;
    case FilteredActionListContent::empty:
        area->setCurrentWidget(emptyPage);
        break;
    case FilteredActionListContent::grouped:
    case FilteredActionListContent::ungrouped:
        area->setCurrentWidget(view);
        break;
    }
}

int FilteredActionList::currentRow() const
{
    return model->current;
}

void FilteredActionList::setCurrentRow(int row)
{
    const int before = model->current;
    model->current = row >= 0 && row < int(shownRows.size()) ? row : -1;
    model->rowChanged(before);
    model->rowChanged(model->current);
    if (model->current >= 0) {
        view->scrollTo(model->index(model->current), QAbstractItemView::EnsureVisible);
        // The view's own current row is what assistive technology reads as focused.
        view->setCurrentIndex(model->index(model->current));
    }
}

void FilteredActionList::moveCurrent(int step)
{
    const int count = int(shownRows.size());
    int row = model->current;
    for (int tries = 0; tries < count; ++tries) {
        row = row < 0 ? (step > 0 ? 0 : count - 1) : row + step;
        if (row < 0 || row >= count) {
            return; // stays on the first or last row
        }
        const FilteredActionListRow &candidate = shownRows[size_t(row)];
        if (candidate.kind == FilteredActionListRow::Kind::item
            && !items()[size_t(candidate.index)].disabled) {
            setCurrentRow(row);
            return;
        }
    }
}

void FilteredActionList::choose(int row)
{
    if (row < 0 || row >= int(shownRows.size())) {
        return;
    }
    const FilteredActionListRow &chosen = shownRows[size_t(row)];
    if (chosen.kind != FilteredActionListRow::Kind::item) {
        return;
    }
    // The action may replace the items: the ones chosen from stay alive until it returns.
    const FilteredActionListItems keep = allItems;
    const FilteredActionListItem &item = (*keep)[size_t(chosen.index)];
    if (item.disabled) {
        return;
    }
    if (config.onChoose) {
        const auto action = config.onChoose;
        action(item);
    } else if (item.onAction) {
        const auto action = item.onAction;
        action();
    }
}

QLineEdit *FilteredActionList::searchField() const
{
    return search->editor();
}

QWidget *FilteredActionList::clearButton() const
{
    return search->clearButton();
}

QWidget *FilteredActionList::fieldSpinner() const
{
    return search->progress();
}

void FilteredActionList::themeChanged()
{
    const Theme &t = theme();
    const int side = config.variant == ActionListVariant::inset ? int(t.spacing().small) : 0;
    search->restyle(config.inputSize, config.placeholderText);
    search->parentWidget()->layout()->setContentsMargins(
        side, int(t.spacing().small), side, int(t.spacing().xsmall));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, t.bgColor.default_.toQColor());
    palette.setColor(QPalette::Base, t.bgColor.default_.toQColor());
    setPalette(palette);
    view->setPalette(palette);
    view->viewport()->setPalette(palette);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, t.borderColor.muted.toQColor());
    rule->setPalette(rulePalette);
    rule->setFixedHeight(std::max(1, int(t.size().borderWidth.thin)));
    const int listPad = config.variant == ActionListVariant::inset ? int(t.spacing().small) : 0;
    static_cast<RowView *>(view)->setViewportMargins(0, listPad, 0, listPad);
    static_cast<QVBoxLayout *>(loadingPage->layout())
        ->setContentsMargins(0, int(t.spacing().xlarge), 0, int(t.spacing().xlarge));
    loadingPage->layout()->setSpacing(int(t.spacing().small));
    static_cast<EmptyState *>(emptyPage)->setText(config.emptyStateText);
    if (auto *delegate = dynamic_cast<RowDelegate *>(view->itemDelegate())) {
        delegate->themeChanged();
    }
    model->reset();
}

void FilteredActionList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (config.autoFocus) {
        QTimer::singleShot(100, search->editor(), [field = search->editor()] {
            if (field->isVisible()) {
                field->setFocus(Qt::OtherFocusReason);
            }
        });
    }
}

bool FilteredActionList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == view && model->current < 0) {
        moveCurrent(1);
    }
    if (event->type() == QEvent::KeyPress && (watched == search->editor() || watched == view)) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            return true;
        case Qt::Key_Up:
            moveCurrent(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (model->current >= 0) {
                choose(model->current);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace HUI
