#include "app/audio/AudioManager.h"

#include "platform/audio/AudioDeviceList.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

AudioManager &AudioManager::shared()
{
    static AudioManager *instance = [] {
        auto *manager = new AudioManager(UserDefaults::standard());
        // First use may be the recorder's background set-up; the device listener belongs on
        // the main thread.
        if (auto *app = QCoreApplication::instance(); app && manager->thread() != app->thread()) {
            manager->moveToThread(app->thread());
        }
        return manager;
    }();
    return *instance;
}

AudioManager::AudioManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults(defaults)
{
    if (const auto stored = defaults.stringValue(selectedAudioInputDeviceKey)) {
        deviceUID = *stored;
    }
    if (const auto raw = defaults.stringValue(preferredAudioFormatKey)) {
        if (const auto stored = AudioFormats::fromRawValue(*raw)) {
            setPreferredAudioFormat(*stored);
        }
    }
}

AudioManager::~AudioManager() = default;

QList<AudioInputDevice> AudioManager::availableInputDevices() const
{
    const_cast<AudioManager *>(this)->observeDeviceChanges();
    QMutexLocker lock(&mutex);
    return devices;
}

AudioFormat AudioManager::preferredAudioFormat() const
{
    QMutexLocker lock(&mutex);
    return format;
}

void AudioManager::setPreferredAudioFormat(AudioFormat value)
{
    {
        QMutexLocker lock(&mutex);
        format = value;
    }
    defaults.set(preferredAudioFormatKey, AudioFormats::rawValue(value));
    emit preferredAudioFormatChanged();
}

void AudioManager::setPreferredAudioFormat(const QString &rawValue)
{
    if (const auto value = AudioFormats::fromRawValue(rawValue)) {
        setPreferredAudioFormat(*value);
    }
}

QString AudioManager::preferredDeviceUID() const
{
    QMutexLocker lock(&mutex);
    return deviceUID;
}

void AudioManager::setPreferredDeviceUID(const QString &uid)
{
    {
        QMutexLocker lock(&mutex);
        deviceUID = uid;
    }
    emit preferredDeviceUIDChanged();
    handleDeviceChange();
}

void AudioManager::handleDeviceChange()
{
    observeDeviceChanges();
    QString uid;
    QString name;
    {
        QMutexLocker lock(&mutex);
        uid = deviceUID;
        for (const AudioInputDevice &device : std::as_const(devices)) {
            if (device.uid == uid) {
                name = device.name;
                break;
            }
        }
    }
    defaults.set(selectedAudioInputDeviceKey, uid);
    if (!name.isNull()) {
        defaults.set(preferredAudioInputDeviceNameKey, name);
    }
    updateFallbackState();
}

bool AudioManager::isKnownLocked(const QString &uid) const
{
    if (uid == QLatin1String("default") || uid == QLatin1String("system")) {
        return true;
    }
    for (const AudioInputDevice &device : devices) {
        if (device.uid == uid) {
            return true;
        }
    }
    return false;
}

bool AudioManager::isUsingFallback() const
{
    const_cast<AudioManager *>(this)->observeDeviceChanges();
    QMutexLocker lock(&mutex);
    return usingFallback;
}

QString AudioManager::effectiveDeviceUID() const
{
    const_cast<AudioManager *>(this)->observeDeviceChanges();
    QMutexLocker lock(&mutex);
    return isKnownLocked(deviceUID) ? deviceUID : QStringLiteral("default");
}

void AudioManager::updateFallbackState()
{
    bool changed = false;
    {
        QMutexLocker lock(&mutex);
        const bool fallback = !isKnownLocked(deviceUID);
        changed = fallback != usingFallback;
        usingFallback = fallback;
    }
    if (changed) {
        emit isUsingFallbackChanged();
    }
}

void AudioManager::refreshDevices()
{
    observeDeviceChanges();
    if (!deviceList) {
        return;
    }
    QList<AudioInputDevice> list {
        AudioInputDevice::systemDefault(), AudioInputDevice::deviceNative()};
    const QList<AudioDeviceInfo> inputs = deviceList->inputs();
    for (const AudioDeviceInfo &input : inputs) {
        list.append({input.id, input.name, input.id});
    }
    {
        QMutexLocker lock(&mutex);
        devices = list;
    }
    emit availableInputDevicesChanged();
    updateFallbackState();
}

void AudioManager::observeDeviceChanges()
{
    // The listener lives on the manager's thread; a reader elsewhere uses the list as it is.
    if (QThread::currentThread() != thread() || deviceList) {
        return;
    }
    deviceList = new AudioDeviceList(this);
    connect(deviceList, &AudioDeviceList::inputsChanged, this, &AudioManager::refreshDevices);
    refreshDevices();
}
