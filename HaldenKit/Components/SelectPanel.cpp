#include "HaldenKit/Components/SelectPanel.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/FilteredActionList.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/LibraryLog.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

#include <utility>

namespace HUI {

namespace {

SelectTriggerMetrics triggerMetrics(const Theme &theme, ButtonSize size)
{
    switch (size) {
    case ButtonSize::small:
        return selectTriggerMetrics(theme, SelectSize::small);
    case ButtonSize::large:
        return selectTriggerMetrics(theme, SelectSize::large);
    case ButtonSize::medium:
        break;
    }
    return selectTriggerMetrics(theme, SelectSize::medium);
}

// The panel's own surface: header and footer rules, as the list's fill does not reach them.
class PanelSurface
    : public QWidget
    , public ThemeClient
{
public:
    PanelSurface() : ThemeClient(this) { }
    QWidget *header = nullptr;
    QWidget *footer = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        QPainter painter(this);
        const double line = t.size().borderWidth.thin;
        const QColor rule = t.borderColor.muted.toQColor();
        painter.fillRect(rect(), t.bgColor.inset.toQColor());
        painter.fillRect(QRectF(0, header->geometry().bottom() + 1 - line, width(), line), rule);
        if (footer->isVisible()) {
            painter.fillRect(QRectF(0, footer->geometry().top(), width(), line), rule);
        }
    }
};

} // namespace

// The bordered field with the label and a down chevron; a combo box for assistive technology.
class SelectPanelTrigger : public Pressable
{
public:
    explicit SelectPanelTrigger(SelectPanel *owner) : Pressable([] {}), owner(owner)
    {
        setAccessibleRole(this, QAccessible::ComboBox);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const SelectTriggerMetrics m = triggerMetrics(theme(), owner->options().buttonSize);
        const QFontMetricsF metrics(m.font.font());
        const double w = 2 * m.horizontalPadding
            + metrics.horizontalAdvance(owner->triggerButtonLabel()) + m.gap + m.font.size;
        const double h = std::max(m.controlHeight, metrics.height() + 2 * m.verticalPadding);
        return QSize(int(std::ceil(w)), int(std::ceil(h)));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = theme();
        const SelectTriggerMetrics m = triggerMetrics(t, owner->options().buttonSize);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        Surface {t.bgColor.inset, t.borderColor.default_, t.size().borderWidth.thin,
            t.size().borderRadius.medium}
            .paint(painter, box);
        const double chevron = m.font.size;
        const QRectF chevronRect(
            box.right() - m.horizontalPadding - chevron, box.top(), chevron, box.height());
        const QRectF textRect(box.left() + m.horizontalPadding, box.top(),
            std::max(0.0, chevronRect.left() - m.gap - box.left() - m.horizontalPadding),
            box.height());
        const QFont font = m.font.font();
        painter.setFont(font);
        painter.setPen(t.fgColor.default_.toQColor());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(
                owner->triggerButtonLabel(), Qt::ElideRight, textRect.width()));
        painter.setPen(t.fgColor.muted.toQColor());
        painter.setFont(IconGlyphs::font(chevron));
        painter.drawText(
            chevronRect, Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("chevron.down")));
        paintFocusRing(painter, box, t.size().borderRadius.medium);
    }

private:
    SelectPanel *owner;
};

QString selectPanelTriggerLabel(const std::optional<QString> &buttonLabel,
    const QStringList &selected, const std::vector<FilteredActionListItem> &items,
    SelectPanelSelectionMode mode)
{
    if (buttonLabel) {
        return *buttonLabel;
    }
    if (selected.isEmpty()) {
        return mode == SelectPanelSelectionMode::multiple ? QStringLiteral("Select items")
                                                          : QStringLiteral("Select an item");
    }
    QStringList texts;
    for (const FilteredActionListItem &item : items) {
        if (selected.contains(item.id)) {
            texts << item.text;
        }
    }
    return texts.join(QStringLiteral(", "));
}

SelectPanelChoice selectPanelChoose(const QStringList &selection, const QString &id,
    SelectPanelSelectionMode mode, SelectPanelVariant variant)
{
    if (mode == SelectPanelSelectionMode::multiple) {
        QStringList next = selection;
        if (next.contains(id)) {
            next.removeAll(id);
        } else {
            next << id;
        }
        return {next, true};
    }
    return {QStringList {id}, variant == SelectPanelVariant::modal};
}

double selectPanelWidth(std::optional<double> classWidth, double triggerWidth, double triggerLeft,
    std::optional<double> containerWidth, double rightMargin)
{
    const double wanted = std::max(classWidth.value_or(triggerWidth), triggerWidth);
    if (!containerWidth) {
        return wanted;
    }
    const double room = *containerWidth - triggerLeft - rightMargin;
    return std::min(wanted, std::max(room, triggerWidth));
}

double selectPanelModalWidth(OverlayWidth width)
{
    switch (width) {
    case OverlayWidth::xsmall:
        return 256;
    case OverlayWidth::small:
        return 304;
    case OverlayWidth::large:
        return 640;
    case OverlayWidth::xlarge:
        return 960;
    case OverlayWidth::medium:
    case OverlayWidth::auto_:
        break;
    }
    return 480;
}

SelectPanel::SelectPanel(Binding<bool> isOpen, const QString &title,
    std::vector<FilteredActionListItem> items, Binding<QStringList> selectedItems,
    SelectPanelSelectionMode selectionMode,
    std::optional<std::vector<FilteredActionListGroup>> groups, SelectPanelOptions options,
    QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , open(std::move(isOpen))
    , titleText(title)
    , allItems(std::make_shared<const std::vector<FilteredActionListItem>>(std::move(items)))
    , selected(std::move(selectedItems))
    , mode(selectionMode)
    , groupList(std::move(groups))
    , config(std::move(options))
    , defaultTrigger(new SelectPanelTrigger(this))
{
    auto *surface = new PanelSurface;
    panelWidget = surface;
    auto *column = new QVBoxLayout(panelWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    const int pad = int(theme().spacing().medium);
    headerRow->setContentsMargins(pad, pad, pad, pad);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(int(theme().spacing().xxsmall));
    auto *heading = new Text(title);
    heading->font(theme().typography().titleSmall().font());
    auto *second = new Text;
    second->size(TextSize::bodySmall).variant(TextVariant::muted);
    subtitleLabel = second;
    titles->addWidget(heading);
    titles->addWidget(second);
    headerRow->addLayout(titles, 1);
    auto *close = new IconButton(QStringLiteral("xmark"), tr("Close"), [this] { handleCancel(); });
    close->variant(ButtonVariant::invisible);
    closer = close;
    headerRow->addWidget(closer, 0, Qt::AlignVCenter);
    column->addWidget(header);
    surface->header = header;

    FilteredActionListOptions listOptions;
    listOptions.groups = groupList;
    listOptions.placeholderText = config.placeholderText;
    listOptions.filterValue = filter;
    listOptions.onFilterChange = [this](const QString &text) {
        if (config.onFilterChange) {
            config.onFilterChange(text);
        }
    };
    listOptions.emptyStateText
        = config.emptyMessage ? config.emptyMessage->title : QStringLiteral("No items found");
    listOptions.selectionVariant = mode == SelectPanelSelectionMode::multiple
        ? std::optional(ActionListSelectionVariant::multiple)
        : std::nullopt;
    listOptions.showDividers = groupList.has_value();
    listOptions.isLoading = config.isLoading;
    listOptions.onChoose
        = [this](const FilteredActionListItem &item) { handleItemSelect(item.id); };
    filtered = new FilteredActionList({}, listOptions);
    refreshList();
    filtered->setMinimumHeight(200);
    filtered->setMaximumHeight(350);
    column->addWidget(filtered, 1);

    footerWidget = new QWidget;
    auto *footerRow = new QHBoxLayout(footerWidget);
    footerRow->setContentsMargins(pad, pad, pad, pad);
    footerRow->setSpacing(int(theme().spacing().small));
    column->addWidget(footerWidget);
    surface->footer = footerWidget;
    setAccessibleRole(panelWidget, QAccessible::Dialog);
    panelWidget->setAccessibleName(title);
    // The rows are the panel's list of choices: a screen reader entering it hears whose.
    filtered->listView()->setAccessibleName(title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    subtitle(config.subtitle);
    rebuildFooter();
    applyVariant();
    selected.observe(this, [this] {
        refreshTrigger();
        refreshList();
    });
    open.observe(this, [this] { openChanged(); });
    if (open.get()) {
        openedWith = selected.get();
    }
    refreshTrigger();
}

SelectPanel::~SelectPanel() = default;

SelectPanel &SelectPanel::subtitle(const std::optional<QString> &text)
{
    config.subtitle = text;
    static_cast<Text *>(subtitleLabel)->setText(text.value_or(QString()));
    subtitleLabel->setVisible(text.has_value());
    return *this;
}

SelectPanel &SelectPanel::placeholderText(const QString &text)
{
    config.placeholderText = text;
    filtered->placeholderText(text);
    return *this;
}

SelectPanel &SelectPanel::onFilterChange(std::function<void(const QString &)> action)
{
    config.onFilterChange = std::move(action);
    return *this;
}

SelectPanel &SelectPanel::buttonLabel(const std::optional<QString> &label)
{
    config.buttonLabel = label;
    refreshTrigger();
    return *this;
}

SelectPanel &SelectPanel::buttonVariant(ButtonVariant variant)
{
    config.buttonVariant = variant;
    return *this;
}

SelectPanel &SelectPanel::buttonSize(ButtonSize size)
{
    config.buttonSize = size;
    refreshTrigger();
    return *this;
}

SelectPanel &SelectPanel::buttonBlock(bool block)
{
    config.buttonBlock = block;
    defaultTrigger->setSizePolicy(
        block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyVariant();
    return *this;
}

SelectPanel &SelectPanel::customTrigger(QWidget *trigger)
{
    customTriggerWidget = trigger;
    applyVariant();
    return *this;
}

SelectPanel &SelectPanel::overlayWidth(OverlayWidth width)
{
    config.overlayWidth = width;
    if (modalOverlay) {
        modalOverlay->panelWidth(selectPanelModalWidth(width));
    }
    return *this;
}

SelectPanel &SelectPanel::overlayAlign(AnchoredOverlayAlign align)
{
    config.overlayAlign = align;
    return *this;
}

SelectPanel &SelectPanel::overlaySide(AnchoredOverlaySide side)
{
    config.overlaySide = side;
    return *this;
}

SelectPanel &SelectPanel::overlayOffset(double x, double y)
{
    config.overlayOffsetX = x;
    config.overlayOffsetY = y;
    if (anchoredOverlay) {
        anchoredOverlay->anchorOffset(theme().size().control.small.gap + y).alignmentOffset(x);
    }
    return *this;
}

SelectPanel &SelectPanel::onCancel(std::function<void()> action)
{
    config.onCancel = std::move(action);
    rebuildFooter();
    return *this;
}

SelectPanel &SelectPanel::secondaryAction(QWidget *action)
{
    delete secondary;
    secondary = action;
    rebuildFooter();
    return *this;
}

SelectPanel &SelectPanel::loading(bool loading)
{
    config.isLoading = loading;
    filtered->loading(loading);
    return *this;
}

SelectPanel &SelectPanel::emptyMessage(const QString &title, const QString &body)
{
    config.emptyMessage = SelectPanelEmptyMessage {title, body};
    filtered->emptyStateText(title);
    return *this;
}

SelectPanel &SelectPanel::variant(SelectPanelVariant variant)
{
    config.variant = variant;
    applyVariant();
    rebuildFooter();
    return *this;
}

void SelectPanel::setItems(std::vector<FilteredActionListItem> items)
{
    allItems = std::make_shared<const std::vector<FilteredActionListItem>>(std::move(items));
    refreshTrigger();
    refreshList();
}

void SelectPanel::setGroups(std::optional<std::vector<FilteredActionListGroup>> groups)
{
    groupList = std::move(groups);
    filtered->setGroups(groupList);
    filtered->showDividers(groupList.has_value());
}

QString SelectPanel::triggerButtonLabel() const
{
    return triggerLabel;
}

SelectPanelListItems SelectPanel::itemsForList() const
{
    QElapsedTimer timer;
    timer.start();
    const QStringList chosen = selected.get();
    SelectPanelListItems list {allItems, QSet<QString>(chosen.begin(), chosen.end())};
    logLine(QString::asprintf("⏱️ [SelectPanel] itemsForList: %.1fms, count=%d",
        double(timer.nsecsElapsed()) / 1e6, int(list.items->size())));
    return list;
}

void SelectPanel::handleItemSelect(const QString &id)
{
    const SelectPanelChoice choice = selectPanelChoose(selected.get(), id, mode, config.variant);
    selected.set(choice.selection);
    if (!choice.staysOpen) {
        open.set(false);
    }
}

void SelectPanel::handleCancel()
{
    // Cancel undoes what the clicks wrote while the panel was open.
    if (selected.get() != openedWith) {
        selected.set(openedWith);
    }
    if (config.onCancel) {
        config.onCancel();
    }
    open.set(false);
}

void SelectPanel::handleSave()
{
    open.set(false);
}

QWidget *SelectPanel::trigger() const
{
    return customTriggerWidget ? customTriggerWidget : defaultTrigger;
}

Overlay *SelectPanel::overlay() const
{
    if (modalOverlay) {
        return modalOverlay;
    }
    return anchoredOverlay ? anchoredOverlay->overlay() : nullptr;
}

void SelectPanel::rebuildFooter()
{
    auto *row = static_cast<QHBoxLayout *>(footerWidget->layout());
    while (QLayoutItem *item = row->takeAt(0)) {
        if (item->widget() && item->widget() != secondary) {
            delete item->widget();
        }
        delete item;
    }
    const bool modal = config.variant == SelectPanelVariant::modal;
    if (secondary) {
        row->addWidget(secondary);
    }
    if (config.onCancel) {
        row->addStretch(1);
        auto *cancel = new Button(tr("Cancel"), [this] { handleCancel(); });
        cancel->variant(ButtonVariant::default_).size(ButtonSize::medium);
        auto *save = new Button(tr("Save"), [this] { handleSave(); });
        save->variant(ButtonVariant::primary).size(ButtonSize::medium);
        row->addWidget(cancel);
        row->addWidget(save);
    } else if (modal && mode == SelectPanelSelectionMode::single) {
        auto *save = new Button(tr("Save"), [this] { handleSave(); });
        save->variant(ButtonVariant::primary).size(ButtonSize::medium).block();
        row->addWidget(save, 1);
    } else {
        row->addStretch(1);
    }
    footerWidget->setVisible(
        config.onCancel || secondary || (modal && mode == SelectPanelSelectionMode::single));
    closer->setVisible(modal);
}

void SelectPanel::refreshList()
{
    SelectPanelListItems list = itemsForList();
    filtered->setSelectedIds(std::move(list.selected));
    filtered->setItems(std::move(list.items));
}

void SelectPanel::refreshTrigger()
{
    // Worked out once per change: the trigger asks at every paint and layout, and the chosen
    // items' texts take a walk over all the items.
    triggerLabel = selectPanelTriggerLabel(config.buttonLabel, selected.get(), *allItems, mode);
    setAccessibleValue(defaultTrigger, triggerLabel);
    defaultTrigger->updateGeometry();
    defaultTrigger->update();
}

double SelectPanel::anchoredWidth() const
{
    QWidget *anchor = trigger();
    const PortalContainerView *view = PortalContainerView::nearest(this);
    std::optional<double> containerWidth;
    double left = 0;
    if (view) {
        containerWidth = view->width();
        left = anchor->mapTo(view, QPoint(0, 0)).x();
    }
    return selectPanelWidth(HUI::width(config.overlayWidth, theme()), anchor->width(), left,
        containerWidth, theme().spacing().large);
}

void SelectPanel::openChanged()
{
    if (open.get()) {
        panelShown = true;
    } else if (std::exchange(panelShown, false)) {
        // Closed under the old id: the next opening hands the panel over under a new one.
        panelId = QUuid::createUuid();
        if (anchoredOverlay) {
            anchoredOverlay->overlay()->setId(panelId);
        }
    }
    if (open.get()) {
        // The list already holds the current items and marks: the observers keep it so, and
        // opening over 10 000 items does not copy them again.
        openedWith = selected.get();
        if (anchoredOverlay) {
            anchoredOverlay->overlay()->panelWidth(anchoredWidth());
        }
    }
    if (modalOverlay) {
        modalOverlay->setVisible(open.get());
    }
}

void SelectPanel::applyVariant()
{
    // Take the shared parts back from the overlay that held them.
    if (Overlay *current = overlay()) {
        current->takePanelContent();
    }
    for (QWidget *t : {static_cast<QWidget *>(defaultTrigger), customTriggerWidget}) {
        if (t) {
            t->setParent(this);
            t->hide();
        }
    }
    delete anchoredOverlay;
    anchoredOverlay = nullptr;
    delete modalOverlay;
    modalOverlay = nullptr;

    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (config.variant == SelectPanelVariant::modal) {
        modalOverlay = new Overlay(panelWidget, this);
        layout->addWidget(modalOverlay);
        modalOverlay->menuLook(true).backdropColor([this] {
            QColor black(Qt::black);
            black.setAlphaF(theme().isDark ? 0.7f : 0.5f);
            return black;
        }());
        modalOverlay->panelWidth(selectPanelModalWidth(config.overlayWidth));
        modalOverlay->onClickOutside([this] { handleCancel(); }).onEscape([this] {
            handleCancel();
        });
        modalOverlay->setVisible(open.get());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        return;
    }
    QWidget *anchor = trigger();
    anchor->show();
    anchoredOverlay = new AnchoredOverlay(open, anchor, panelWidget, this);
    anchoredOverlay->overlay()->setId(panelId);
    layout->addWidget(anchoredOverlay, 0, config.buttonBlock ? Qt::Alignment() : Qt::AlignLeft);
    const bool custom = customTriggerWidget != nullptr;
    anchoredOverlay->onOpen([this, custom](AnchoredOverlayGesture) {
        // A custom trigger is the caller's: it opens the panel through the open flag.
        if (!custom) {
            open.set(true);
        }
    });
    anchoredOverlay->onClose([this](AnchoredOverlayGesture) { open.set(false); });
    anchoredOverlay->overlay()->menuLook(true);
    // The width depends on where the trigger sits in the container, known once mounted.
    connect(anchoredOverlay->overlay(), &Portal::mounted, this, [this] {
        if (anchoredOverlay) {
            anchoredOverlay->overlay()->panelWidth(anchoredWidth());
        }
    });
    anchoredOverlay->overlay()->initialFocusRef(filtered->searchField());
    anchoredOverlay->anchorOffset(theme().size().control.small.gap + config.overlayOffsetY)
        .alignmentOffset(config.overlayOffsetX);
    setSizePolicy(
        config.buttonBlock ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace HUI
