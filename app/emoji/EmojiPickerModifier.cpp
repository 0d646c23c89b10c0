#include "app/emoji/EmojiPickerModifier.h"

#include "app/emoji/EmojiPicker.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Overlay.h"

#include <QLineEdit>
#include <QVBoxLayout>

EmojiPickerModifier::EmojiPickerModifier(QWidget *anchor, HUI::Binding<QString> selectedEmoji,
    HUI::Binding<bool> isPresented, QWidget *parent)
    : EmojiPickerModifier(anchor, std::move(selectedEmoji), std::move(isPresented),
        EmojiDataManager::shared(), parent)
{
}

EmojiPickerModifier::EmojiPickerModifier(QWidget *anchor, HUI::Binding<QString> selectedEmoji,
    HUI::Binding<bool> isPresented, const EmojiDataManager &emojiManager, QWidget *parent)
    : QWidget(parent)
    , presented(isPresented)
    , pickerView(new EmojiPicker(std::move(selectedEmoji), isPresented, emojiManager))
    , anchored(new HUI::AnchoredOverlay(isPresented, anchor, pickerView, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(anchored);
    anchored->side(HUI::AnchoredOverlaySide::outsideBottom)
        .align(HUI::AnchoredOverlayAlign::center);
    anchored->overlay()
        ->panelWidth(EmojiPicker::pickerWidth)
        .initialFocusRef(pickerView->searchField());
    // A click runs the anchor's action, which opens the picker; Space, Return and Down on the
    // anchor are taken by the overlay before they reach it, and open the picker here.
    anchored->onOpen([this](HUI::AnchoredOverlay::Gesture gesture) {
        if (gesture == HUI::AnchoredOverlay::Gesture::anchorKeyPress) {
            presented.set(true);
        }
    });
    anchored->onClose([this](HUI::AnchoredOverlay::Gesture gesture) {
        // The anchor's own action is the host's to run; only dismissals close here.
        if (gesture != HUI::AnchoredOverlay::Gesture::anchorClick) {
            presented.set(false);
        }
    });
    presented.observe(this, [this] {
        if (presented.get()) {
            pickerView->reset();
        }
    });
}

QWidget *EmojiPickerModifier::anchor() const
{
    return anchored->anchor();
}
