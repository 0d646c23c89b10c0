/*
 * Holds the text, open flag and highlighted item that the menu and overlay share, storing each
 * change before signalling it.
 */
#include "HaldenKit/Components/AutocompleteState.h"

#include "HaldenKit/Components/Autocomplete.h"

namespace HUI {

AutocompleteState *AutocompleteState::find(const QWidget *widget)
{
    // Starts at the widget itself, so the nearest enclosing autocomplete wins.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *container = qobject_cast<const Autocomplete *>(w)) {
            return container->state();
        }
    }
    return nullptr;
}

void AutocompleteState::setInputValue(const QString &value)
{
    if (value == text) {
        return;
    }
    text = value;
    emit inputValueChanged();
}

void AutocompleteState::setInputValueFromChoice(const QString &value)
{
    // The flag is up just while the signal is delivered, so directly connected slots can tell a
    // choice from typing.
    writingChoice = true;
    setInputValue(value);
    writingChoice = false;
}

void AutocompleteState::setShowMenu(bool show)
{
    if (show == open) {
        return;
    }
    open = show;
    emit showMenuChanged();
}

void AutocompleteState::setHighlightedItem(const std::optional<AutocompleteItem> &item)
{
    // Signals even when the item is unchanged, so listeners must tolerate repeats.
    highlighted = item;
    highlightedId = item ? std::optional<QString>(item->id) : std::nullopt;
    emit highlightedItemIdChanged();
}

} // namespace HUI
