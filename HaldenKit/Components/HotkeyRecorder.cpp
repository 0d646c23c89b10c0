#include "HaldenKit/Components/HotkeyRecorder.h"

#include "HaldenKit/Components/ThemedHotkeyField.h"

#include <QHBoxLayout>

namespace HUI {

HotkeyRecorder::HotkeyRecorder(
    Binding<std::optional<KeyCombo>> shortcut, const QString &placeholder, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , value(std::move(shortcut))
    , hotkeyField(new ThemedHotkeyField(placeholder))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hotkeyField);
    setFocusProxy(hotkeyField);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hotkeyField->setShortcut(value.get());
    hotkeyField->onShortcutChanged
        = [this](const std::optional<KeyCombo> &combo) { value.set(combo); };
    value.observe(this, [this] { follow(); });
}

HotkeyRecorder &HotkeyRecorder::block(bool block)
{
    blockWidth = block;
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    return *this;
}

HotkeyRecorder &HotkeyRecorder::allowsPlainKeys(bool allowed)
{
    hotkeyField->setAllowsPlainKeys(allowed);
    return *this;
}

void HotkeyRecorder::follow()
{
    const std::optional<KeyCombo> outside = value.get();
    if (outside != hotkeyField->shortcut()) {
        hotkeyField->setShortcut(outside);
    }
}

} // namespace HUI
