#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/KeyCombo.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

namespace HUI {

class ThemedHotkeyField;

// Records a keyboard shortcut into a caller's optional KeyCombo; it registers nothing with the
// desktop and checks nothing against other shortcuts.
//
//     auto *recorder = new HUI::HotkeyRecorder(settings.launchShortcut);
//     recorder->block();
//
// The field is 32 high and fills the width it is given; a value set from outside shows at once.
class HotkeyRecorder
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit HotkeyRecorder(Binding<std::optional<KeyCombo>> shortcut,
        const QString &placeholder = QStringLiteral("Click to record..."),
        QWidget *parent = nullptr);

    // Stretches across the available width.
    HotkeyRecorder &block(bool block = true);
    // Keys without Ctrl, Alt or Super are accepted too (off by default: fine for in-app keys,
    // harmful as global ones).
    HotkeyRecorder &allowsPlainKeys(bool allowed = true);

    bool isBlock() const { return blockWidth; }
    ThemedHotkeyField *field() const { return hotkeyField; }

private:
    void follow();

    Binding<std::optional<KeyCombo>> value;
    ThemedHotkeyField *hotkeyField;
    bool blockWidth = false;
};

} // namespace HUI
