#include "app/settings/AudioView.h"

#include "app/audio/AudioFormat.h"
#include "app/audio/AudioManager.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Select.h"

namespace {

struct FormatChoice
{
    const char *label;
    AudioFormat format;
    const char *caption;
};

constexpr FormatChoice formatChoices[] = {
    {"Opus", AudioFormat::opus,
        "Best compression, smallest files (~24 kbps). Recommended for most APIs."},
    {"WAV", AudioFormat::wav, "Uncompressed audio, largest files. Best compatibility."},
    {"AAC (M4A)", AudioFormat::aac,
        "Widely supported format. Good compression, excellent compatibility."},
};

} // namespace

QString AudioView::deviceCaption(bool usingFallback, const QString &preferredUID)
{
    if (usingFallback) {
        return QStringLiteral("⚠️ Device is not connected, using 'Default'");
    }
    if (preferredUID == QLatin1String("default")) {
        return QStringLiteral("Uses the system's default input device (automatically switches "
                              "when you change your default microphone)");
    }
    if (preferredUID == QLatin1String("system")) {
        return QStringLiteral(
            "Always uses the device's built-in microphone, regardless of system settings");
    }
    return QStringLiteral("Uses the selected microphone for all recordings");
}

QString AudioView::formatCaption(const QString &rawFormat)
{
    for (const FormatChoice &choice : formatChoices) {
        if (AudioFormats::rawValue(choice.format) == rawFormat) {
            return QString::fromUtf8(choice.caption);
        }
    }
    return {};
}

AudioView::AudioView(AudioManager &audioManager, QWidget *parent)
    : SettingsFormPane(parent), audio(audioManager)
{
    HUI::Binding<QString> device([this] { return audio.preferredDeviceUID(); },
        [this](const QString &uid) { audio.setPreferredDeviceUID(uid); });
    deviceSelect = new HUI::Select(device, std::nullopt);
    deviceSelect->block(true);
    refreshDevices();
    deviceForm = addSetting(QStringLiteral("Input Device"), deviceSelect, {});

    addItem(new HUI::Divider);

    HUI::Binding<QString> format(
        [this] { return AudioFormats::rawValue(audio.preferredAudioFormat()); },
        [this](const QString &raw) { audio.setPreferredAudioFormat(raw); });
    auto *formatSelect = new HUI::Select(format, std::nullopt);
    for (const FormatChoice &choice : formatChoices) {
        formatSelect->addOption(
            QString::fromUtf8(choice.label), AudioFormats::rawValue(choice.format));
    }
    formatSelect->block(true);
    formatForm = addSetting(QStringLiteral("Audio Format"), formatSelect, {});
    refreshCaptions();

    connect(&audio, &AudioManager::availableInputDevicesChanged, this, [this, device] {
        refreshDevices();
        device.notifyChanged();
    });
    connect(&audio, &AudioManager::preferredDeviceUIDChanged, this, [this, device] {
        device.notifyChanged();
        refreshCaptions();
    });
    connect(&audio, &AudioManager::isUsingFallbackChanged, this, &AudioView::refreshCaptions);
    connect(&audio, &AudioManager::preferredAudioFormatChanged, this, [this, format] {
        format.notifyChanged();
        refreshCaptions();
    });
}

void AudioView::refreshDevices()
{
    std::vector<HUI::SelectOption> options;
    for (const AudioInputDevice &entry : audio.availableInputDevices()) {
        options.push_back({entry.name, entry.uid, {}});
    }
    deviceSelect->setOptions(std::move(options));
}

void AudioView::refreshCaptions()
{
    deviceForm->caption(deviceCaption(audio.isUsingFallback(), audio.preferredDeviceUID()));
    formatForm->caption(formatCaption(AudioFormats::rawValue(audio.preferredAudioFormat())));
}
