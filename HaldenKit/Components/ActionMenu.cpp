#include "HaldenKit/Components/ActionMenu.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Overlay.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace HUI {

ActionMenu::ActionMenu(
    Binding<bool> isOpen, const QString &buttonLabel, QWidget *content, QWidget *parent)
    : QWidget(parent), open(std::move(isOpen)), panelContent(content)
{
    if (content) {
        // Rows inside read this to tell assistive technology they are menu items.
        content->setProperty("_hui_menu_content", true);
        setAccessibleRole(content, QAccessible::PopupMenu);
        // Open, the menu is what the focus is in: named after its button unless told otherwise.
        if (content->accessibleName().isEmpty()) {
            content->setAccessibleName(buttonLabel);
        }
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The anchored overlay alone turns clicks and keys into one change of the flag; a toggle in
    // the button as well would undo it.
    defaultButton = new Button(buttonLabel, [] {});
    defaultButton->trailingVisual(QStringLiteral("chevron.down"));
    rebuild(defaultButton);
}

void ActionMenu::rebuild(QWidget *trigger)
{
    QWidget *content = panelContent;
    if (menu) {
        // The panel content outlives the old trigger's overlay.
        content = menu->overlay()->takePanelContent();
        delete menu;
    }
    menu = new AnchoredOverlay(open, trigger, content, this);
    layout()->addWidget(menu);
    menu->onOpen([this](AnchoredOverlayGesture) { open.set(true); })
        .onClose([this](AnchoredOverlayGesture) { open.set(false); })
        .side(sideCase)
        .align(alignCase)
        .width(widthCase)
        .height(OverlayHeight::auto_);
    // Keys that no item takes come up through the panel.
    menu->overlay()->panel()->installEventFilter(this);
}

bool ActionMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && menu && watched == menu->overlay()->panel()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && open.get()) {
            open.set(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ActionMenu &ActionMenu::buttonVariant(ButtonVariant variant)
{
    if (defaultButton) {
        defaultButton->variant(variant);
    }
    return *this;
}

ActionMenu &ActionMenu::buttonSize(ButtonSize size)
{
    if (defaultButton) {
        defaultButton->size(size);
    }
    return *this;
}

ActionMenu &ActionMenu::buttonBlock(bool block)
{
    if (defaultButton) {
        defaultButton->block(block);
    }
    return *this;
}

ActionMenu &ActionMenu::buttonDisabled(bool disabled)
{
    if (defaultButton) {
        defaultButton->setEnabled(!disabled);
    }
    return *this;
}

ActionMenu &ActionMenu::customTrigger(QWidget *trigger)
{
    defaultButton = nullptr;
    rebuild(trigger);
    return *this;
}

ActionMenu &ActionMenu::overlayWidth(OverlayWidth width)
{
    widthCase = width;
    menu->width(width);
    return *this;
}

ActionMenu &ActionMenu::overlayAlign(AnchoredOverlayAlign align)
{
    alignCase = align;
    menu->align(align);
    return *this;
}

ActionMenu &ActionMenu::overlaySide(AnchoredOverlaySide side)
{
    sideCase = side;
    menu->side(side);
    return *this;
}

QWidget *ActionMenu::trigger() const
{
    return menu->anchor();
}

} // namespace HUI
