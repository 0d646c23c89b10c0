#pragma once

#include "HaldenKit/Testing/GalleryPage.h"

namespace HUI {

// The "inputs" page: text inputs, textarea, token inputs and tokens, checkboxes, radios, switches,
// segmented controls form controls, the loading switch and hot-key recorders and settings rows in
// every state.
class InputsGallery : public GalleryPage
{
    Q_OBJECT
public:
    explicit InputsGallery(QWidget *parent = nullptr);

private:
    void addTextInputs();
    void addTokens();
    void addAutocomplete();
    void addChoices();
    void addSegments();
    void addForms();
    void addRecorders();
    void addSettingsRows();
};

} // namespace HUI
