#pragma once

#include "HaldenKit/Components/Binding.h"

#include <QWidget>

class EmojiPicker;
class EmojiDataManager;

namespace HUI {
class AnchoredOverlay;
}

// Shows an EmojiPicker under anchor (above it without room) while isPresented is true, in the
// window's portal layer (the window needs a HUI::PortalContainerView). Each opening starts with
// an empty search on "people" and the search field focused; a click outside or Escape clears
// isPresented. Opening is the host's: its tile sets isPresented.
//
//     auto *tile = new EmojiPickerModifier(emojiButton, shortcut.emoji, pickerShown, row);
class EmojiPickerModifier : public QWidget
{
    Q_OBJECT
public:
    EmojiPickerModifier(QWidget *anchor, HUI::Binding<QString> selectedEmoji,
        HUI::Binding<bool> isPresented, QWidget *parent = nullptr);
    EmojiPickerModifier(QWidget *anchor, HUI::Binding<QString> selectedEmoji,
        HUI::Binding<bool> isPresented, const EmojiDataManager &emojiManager,
        QWidget *parent = nullptr);

    QWidget *anchor() const;
    EmojiPicker *picker() const { return pickerView; }
    HUI::AnchoredOverlay *overlay() const { return anchored; }

private:
    HUI::Binding<bool> presented;
    EmojiPicker *pickerView;
    HUI::AnchoredOverlay *anchored;
};
