#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Components/FilteredActionListItem.h"
#include "HaldenKit/Components/OverlaySize.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QSet>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace HUI {

class AnchoredOverlay;
class FilteredActionList;
class Overlay;
class SelectPanelTrigger;

enum class SelectPanelSelectionMode { single, multiple };
enum class SelectPanelVariant { anchored, modal };

struct SelectPanelEmptyMessage
{
    QString title;
    QString body; // kept, not shown
};

struct SelectPanelOptions
{
    std::optional<QString> subtitle;
    SelectPanelVariant variant = SelectPanelVariant::anchored;
    QString placeholderText = QStringLiteral("Filter items");
    std::function<void(const QString &)> onFilterChange;
    // Shown on the trigger instead of the chosen items' texts (also when empty).
    std::optional<QString> buttonLabel;
    ButtonVariant buttonVariant = ButtonVariant::default_; // kept, not used
    ButtonSize buttonSize = ButtonSize::medium;
    bool buttonBlock = false;
    OverlayWidth overlayWidth = OverlayWidth::medium;
    AnchoredOverlayAlign overlayAlign = AnchoredOverlayAlign::start; // kept, not used
    AnchoredOverlaySide overlaySide = AnchoredOverlaySide::outsideBottom; // kept, not used
    double overlayOffsetX = 0;
    double overlayOffsetY = 0;
    std::function<void()> onCancel;
    bool isLoading = false;
    std::optional<SelectPanelEmptyMessage> emptyMessage;
};

// The trigger's text: the fixed label, else a prompt for an empty selection, else the chosen
// items' texts in the items' order, joined with ", ".
QString selectPanelTriggerLabel(const std::optional<QString> &buttonLabel,
    const QStringList &selected, const std::vector<FilteredActionListItem> &items,
    SelectPanelSelectionMode mode);

struct SelectPanelChoice
{
    QStringList selection;
    bool staysOpen;
};
SelectPanelChoice selectPanelChoose(const QStringList &selection, const QString &id,
    SelectPanelSelectionMode mode, SelectPanelVariant variant);

// The anchored panel's width: the width class (none: the trigger's), at least the trigger's,
// and ending spacing.large before the container's right edge unless that is narrower than the
// trigger. Without a container the wanted width.
double selectPanelWidth(std::optional<double> classWidth, double triggerWidth, double triggerLeft,
    std::optional<double> containerWidth, double rightMargin);
// The modal panel's most width, a fixed figure per class.
double selectPanelModalWidth(OverlayWidth width);

// What the panel hands its list: the caller's items, shared, and the marks over them by id
// (choosing goes through the panel). Nothing per item is copied.
struct SelectPanelListItems
{
    FilteredActionListItems items;
    QSet<QString> selected;
};

// A chooser of one or several items out of a long list the user filters by typing: a trigger
// showing the choice, and a panel with a title, the filtered list and an optional footer. The
// anchored panel floats under the trigger; the modal one is centred over a dimmed window.
//
//     auto *picker = new HUI::SelectPanel(isOpen, tr("Select a model"), items, chosen);
//     picker->placeholderText(tr("Search models...")).buttonLabel(current).overlayWidth(large);
//
// The selection binding is written when an item is chosen. Cancel (the modal backdrop and
// close button too) restores the selection the panel opened with, then runs onCancel.
// The default trigger is a combo box: Space, Enter or Down opens; Escape closes.
class SelectPanel
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    SelectPanel(Binding<bool> isOpen, const QString &title,
        std::vector<FilteredActionListItem> items, Binding<QStringList> selectedItems,
        SelectPanelSelectionMode selectionMode = SelectPanelSelectionMode::single,
        std::optional<std::vector<FilteredActionListGroup>> groups = std::nullopt,
        SelectPanelOptions options = {}, QWidget *parent = nullptr);
    ~SelectPanel() override;

    SelectPanel &subtitle(const std::optional<QString> &subtitle);
    SelectPanel &placeholderText(const QString &text);
    SelectPanel &onFilterChange(std::function<void(const QString &)> action);
    SelectPanel &buttonLabel(const std::optional<QString> &label);
    SelectPanel &buttonVariant(ButtonVariant variant);
    SelectPanel &buttonSize(ButtonSize size);
    SelectPanel &buttonBlock(bool block = true);
    // Replaces the default trigger (owned); it opens nothing itself: the caller sets isOpen.
    SelectPanel &customTrigger(QWidget *trigger);
    SelectPanel &overlayWidth(OverlayWidth width);
    SelectPanel &overlayAlign(AnchoredOverlayAlign align);
    SelectPanel &overlaySide(AnchoredOverlaySide side);
    SelectPanel &overlayOffset(double x = 0, double y = 0);
    SelectPanel &onCancel(std::function<void()> action);
    // Drawn at the footer's leading end (owned).
    SelectPanel &secondaryAction(QWidget *action);
    SelectPanel &loading(bool loading);
    SelectPanel &emptyMessage(const QString &title, const QString &body);
    SelectPanel &variant(SelectPanelVariant variant);

    void setItems(std::vector<FilteredActionListItem> items);
    void setGroups(std::optional<std::vector<FilteredActionListGroup>> groups);

    QString triggerButtonLabel() const;
    // The caller's items with the selection marks; logs its time.
    SelectPanelListItems itemsForList() const;
    void handleItemSelect(const QString &id);
    void handleCancel();
    void handleSave();

    bool isOpen() const { return open.get(); }
    const SelectPanelOptions &options() const { return config; }
    QWidget *trigger() const;
    FilteredActionList *list() const { return filtered; }
    QWidget *panelContent() const { return panelWidget; }
    QWidget *closeButton() const { return closer; }
    QWidget *footer() const { return footerWidget; }
    Overlay *overlay() const;
    AnchoredOverlay *anchored() const { return anchoredOverlay; }
    // The id the open anchored panel is held under in the window's portal container; new after
    // every close.
    QUuid portalId() const { return panelId; }
    Binding<QString> filterValue() const { return filter; }

private:
    void rebuildFooter();
    void refreshList();
    void refreshTrigger();
    void openChanged();
    void applyVariant();
    double anchoredWidth() const;

    Binding<bool> open;
    QString titleText;
    FilteredActionListItems allItems;
    Binding<QStringList> selected;
    SelectPanelSelectionMode mode;
    std::optional<std::vector<FilteredActionListGroup>> groupList;
    SelectPanelOptions config;
    Binding<QString> filter = QString();
    QStringList openedWith;
    QString triggerLabel;
    QWidget *customTriggerWidget = nullptr;
    QWidget *secondary = nullptr;
    SelectPanelTrigger *defaultTrigger;
    QWidget *panelWidget;
    FilteredActionList *filtered;
    QWidget *header;
    QWidget *subtitleLabel;
    QWidget *closer;
    QWidget *footerWidget;
    AnchoredOverlay *anchoredOverlay = nullptr;
    Overlay *modalOverlay = nullptr;
    QUuid panelId = QUuid::createUuid();
    bool panelShown = false;
};

} // namespace HUI
