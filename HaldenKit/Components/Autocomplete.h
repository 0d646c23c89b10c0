#pragma once

#include <QWidget>

namespace HUI {

class AutocompleteInput;
class AutocompleteMenu;
class AutocompleteOverlay;
class AutocompleteState;

// Holds the shared state of one autocomplete; its input, menu and overlay find it at their
// nearest Autocomplete ancestor, wherever the caller lays them out inside it.
//
//     auto *box = new HUI::Autocomplete;
//     auto *layout = new QVBoxLayout(box);
//     layout->addWidget(new HUI::Autocomplete::Input(tr("Fruit")));
//     auto *overlay = new HUI::Autocomplete::Overlay(new HUI::Autocomplete::Menu(items, chosen));
//     layout->addWidget(overlay);
//
// It adds no look of its own.
class Autocomplete : public QWidget
{
    Q_OBJECT
public:
    using Input = AutocompleteInput;
    using Menu = AutocompleteMenu;
    using Overlay = AutocompleteOverlay;

    explicit Autocomplete(QWidget *parent = nullptr);

    AutocompleteState *state() const { return shared; }

private:
    AutocompleteState *shared;
};

// Re-finds the state after widget moved under another container; a part outside every
// container is inert (and asserts in debug builds once shown).
AutocompleteState *attachedAutocompleteState(const QWidget *widget);

} // namespace HUI
