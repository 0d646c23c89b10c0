#include "HaldenKit/Components/Autocomplete.h"

#include "HaldenKit/Components/AutocompleteState.h"

namespace HUI {

Autocomplete::Autocomplete(QWidget *parent) : QWidget(parent), shared(new AutocompleteState(this))
{
}

AutocompleteState *attachedAutocompleteState(const QWidget *widget)
{
    AutocompleteState *state = AutocompleteState::find(widget);
    Q_ASSERT_X(state || !widget->isVisible(), "Autocomplete",
        "an autocomplete part must be placed inside an HUI::Autocomplete");
    return state;
}

} // namespace HUI
