#pragma once

#include "app/audio/AudioFormat.h"
#include "app/audio/AudioInputDevice.h"

#include <QList>
#include <QMutex>
#include <QObject>

class AudioDeviceList;
class UserDefaults;

// The audio input and format settings: the list of inputs to choose from, the chosen input and
// the recording format, kept in the user defaults. Reads are safe from any thread (the
// recorder's set-up and stop run off the main thread); sets happen on the main thread.
class AudioManager : public QObject
{
    Q_OBJECT
public:
    static AudioManager &shared();

    // A manager on its own settings store, for tests.
    explicit AudioManager(UserDefaults &defaults, QObject *parent = nullptr);
    ~AudioManager() override;

    QList<AudioInputDevice> availableInputDevices() const;
    AudioFormat preferredAudioFormat() const;
    void setPreferredAudioFormat(AudioFormat format);
    // The settings pane's way: a string that is no raw value changes nothing.
    void setPreferredAudioFormat(const QString &rawValue);
    QString preferredDeviceUID() const;
    void setPreferredDeviceUID(const QString &uid);
    bool isUsingFallback() const;
    QString effectiveDeviceUID() const;

    void updateFallbackState();
    void refreshDevices();
    // Lists the inputs and watches them from now on. The list starts Qt's sound-server engine
    // (a thread, a context and its memory pool: 0.8 MiB), so an idle Tavrin that never
    // records does without it: the first reader on the main thread calls this, and so does the
    // start of a recording, before its set-up reads the list off the main thread.
    void observeDeviceChanges();

    static inline const QString preferredAudioFormatKey = QStringLiteral("preferredAudioFormat");
    static inline const QString selectedAudioInputDeviceKey
        = QStringLiteral("selectedAudioInputDevice");
    static inline const QString preferredAudioInputDeviceNameKey
        = QStringLiteral("preferredAudioInputDeviceName");

signals:
    void availableInputDevicesChanged();
    void preferredAudioFormatChanged();
    void preferredDeviceUIDChanged();
    void isUsingFallbackChanged();

private:
    void handleDeviceChange();
    bool isKnownLocked(const QString &uid) const;

    UserDefaults &defaults;
    AudioDeviceList *deviceList = nullptr;
    mutable QMutex mutex;
    QList<AudioInputDevice> devices;
    AudioFormat format = AudioFormat::opus;
    QString deviceUID = QStringLiteral("default");
    bool usingFallback = false;
};
