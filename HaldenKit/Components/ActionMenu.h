#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/ButtonStyle.h"
#include "HaldenKit/Components/OverlaySize.h"

#include <QWidget>

namespace HUI {

class AnchoredOverlay;
class Button;

// A menu button: a trigger (by default a button with a downward chevron) that opens a floating
// panel with the caller's content, usually an ActionList. The open flag is the caller's; the
// menu sets it on a click or an opening key on the trigger and clears it on a click outside
// or Escape. Choosing an item closes the menu only if the item's action clears the flag.
// Typed text is not a choice: a letter typed into the open menu closes it, so a user who thought
// the keyboard was in a text field never runs an item with the spaces between the words.
//
//     auto *menu = new HUI::ActionMenu(isOpen, tr("Actions"), list, this);
//     menu->buttonVariant(HUI::ButtonVariant::invisible);
class ActionMenu : public QWidget
{
    Q_OBJECT
public:
    ActionMenu(Binding<bool> isOpen, const QString &buttonLabel, QWidget *content,
        QWidget *parent = nullptr);

    ActionMenu &buttonVariant(ButtonVariant variant);
    ActionMenu &buttonSize(ButtonSize size);
    ActionMenu &buttonBlock(bool block = true);
    ActionMenu &buttonDisabled(bool disabled = true);
    // Replaces the default button (owned by the menu from now on).
    ActionMenu &customTrigger(QWidget *trigger);
    ActionMenu &overlayWidth(OverlayWidth width);
    ActionMenu &overlayAlign(AnchoredOverlayAlign align);
    ActionMenu &overlaySide(AnchoredOverlaySide side);

    // The default button; nullptr once a custom trigger replaced it.
    Button *button() const { return defaultButton; }
    QWidget *trigger() const;
    AnchoredOverlay *anchored() const { return menu; }
    Binding<bool> openBinding() const { return open; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild(QWidget *trigger);

    Binding<bool> open;
    QWidget *panelContent;
    Button *defaultButton = nullptr;
    AnchoredOverlay *menu = nullptr;
    OverlayWidth widthCase = OverlayWidth::medium;
    AnchoredOverlayAlign alignCase = AnchoredOverlayAlign::start;
    AnchoredOverlaySide sideCase = AnchoredOverlaySide::outsideBottom;
};

} // namespace HUI
