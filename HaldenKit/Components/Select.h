#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace HUI {

class AnchoredOverlay;
class SelectMenu;
class SelectTrigger;

enum class SelectSize { small, medium, large };

// The bordered trigger of the string select and the select panel, from the control tokens.
struct SelectTriggerMetrics
{
    double controlHeight, verticalPadding, horizontalPadding, gap;
    TypographyToken font;
};
SelectTriggerMetrics selectTriggerMetrics(const Theme &theme, SelectSize size);

// One choice of a select; a non-empty group starts a headed section at this option.
struct SelectOption
{
    QString label;
    QString value;
    QString group;
};

// The dropdown for one string out of a list: a bordered trigger showing the chosen option's
// label (or the placeholder) with an up-and-down chevron, and a menu as wide as the trigger
// under it (above it when there is no room below; it scrolls when it is too tall). The bound
// string is written only by a choice in the menu, also when it is the current one.
//
//     auto *sound = new HUI::Select(settings.startSound, std::nullopt);
//     for (const auto &entry : sounds) sound->addOption(entry.name, entry.id);
//
// The trigger is a combo box for assistive technology, with the display text as its value;
// Space, Enter or Down opens, Escape or Tab closes with the focus back on the trigger. Any
// window of the application losing the focus closes the menu.
class Select
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    Select(
        Binding<QString> selection, std::optional<QString> placeholder, QWidget *parent = nullptr);

    using QWidget::size;
    Select &addOption(const QString &label, const QString &value, const QString &group = {});
    Select &setOptions(std::vector<SelectOption> options);
    Select &size(SelectSize size);
    Select &block(bool block = true);
    // Shifts the menu from its place under the trigger, exactly as given.
    Select &overlayOffset(double x = 0, double y = 0);

    QString displayText() const;
    bool isOpen() const { return open.get(); }
    void setOpen(bool open);
    const std::vector<SelectOption> &options() const { return choices; }
    AnchoredOverlay *anchored() const { return menu; }
    // The id the open menu is held under in the window's portal container; new after every
    // close.
    QUuid portalId() const { return menuId; }
    SelectMenu *menuContent() const { return rows; }
    SelectSize selectSize() const { return sizeCase; }

    QWidget *trigger() const;

private:
    friend class SelectMenu;
    friend class SelectTrigger;
    void choose(const SelectOption &option);
    void selectionChanged();
    void rebuildMenu();

    Binding<QString> selection;
    std::optional<QString> placeholder;
    Binding<bool> open = false;
    std::vector<SelectOption> choices;
    QString selectedLabel;
    SelectSize sizeCase = SelectSize::medium;
    bool blockWidth = false;
    double offsetX = 0;
    double offsetY = 0;
    SelectMenu *rows;
    SelectTrigger *button;
    AnchoredOverlay *menu = nullptr;
    QUuid menuId = QUuid::createUuid();
    bool menuShown = false;
};

} // namespace HUI
