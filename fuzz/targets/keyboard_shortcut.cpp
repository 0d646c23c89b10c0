// A hot key as the settings file stores it: JSON with the key code and the modifier mask.
#include "FuzzSupport.h"

#include "platform/desktop/KeyboardShortcut.h"

TAVRIN_FUZZ_TARGET(keyboard_shortcut)
{
    const std::optional<KeyboardShortcut> stored = KeyboardShortcut::fromJson(input);
    if (!stored) {
        return;
    }
    (void)stored->displayText();
    // What is read back must be written the same way again.
    const std::optional<KeyboardShortcut> again = KeyboardShortcut::fromJson(stored->toJson());
    if (!again || !(*again == *stored)) {
        qFatal("a stored hot key does not read back as itself");
    }
    (void)KeyboardShortcut::fromFlags(stored->carbonKeyCode, stored->modifierFlags());
}
