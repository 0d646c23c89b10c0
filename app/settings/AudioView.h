#pragma once

#include "app/settings/SettingsFormPane.h"

class AudioManager;

namespace HUI {
class FormControl;
class Select;
} // namespace HUI

// The microphone dictation records from and the format recordings are kept in, both stored by
// the audio manager; the captions follow its device list and fallback state.
class AudioView : public SettingsFormPane
{
    Q_OBJECT
public:
    explicit AudioView(AudioManager &audioManager, QWidget *parent = nullptr);

    // The caption under the device select for the manager's state now.
    static QString deviceCaption(bool usingFallback, const QString &preferredUID);
    static QString formatCaption(const QString &rawFormat);

private:
    void refreshDevices();
    void refreshCaptions();

    AudioManager &audio;
    HUI::Select *deviceSelect;
    HUI::FormControl *deviceForm;
    HUI::FormControl *formatForm;
};
