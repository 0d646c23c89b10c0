/*
 * Lists capture devices through Qt and tells listeners when the list changes. Qt's signal and the
 * timer both lead to one check against the last snapshot, so a change noticed by both is announced
 * once.
 */
#include "platform/audio/AudioDeviceList.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

AudioDeviceList::AudioDeviceList(QObject *parent)
    : QObject(parent), devices(new QMediaDevices(this)), poll(new QTimer(this))
{
    connect(devices, &QMediaDevices::audioInputsChanged, this, &AudioDeviceList::checkForChanges);
    // Qt 6.4's PulseAudio backend updates its list but does not always announce it; a cheap
    // comparison once a second catches what the signal misses.
    poll->setInterval(1000);
    connect(poll, &QTimer::timeout, this, &AudioDeviceList::checkForChanges);
    poll->start();
    // Taken here so that the first tick doesn't report the devices already present as a change.
    last = snapshot();
}

QStringList AudioDeviceList::snapshot() const
{
    QStringList ids;
    for (const AudioDeviceInfo &input : inputs()) {
        // The star makes a switch of default visible when the ids stay the same: "a*", "b" becomes
        // "a", "b*".
        ids.append(input.id + (input.isDefault ? QStringLiteral("*") : QString()));
    }
    return ids;
}

void AudioDeviceList::checkForChanges()
{
    const QStringList now = snapshot();
    if (now != last) {
        // Stored before the signal, so a check that runs while a slot is still busy compares with
        // the new list.
        last = now;
        emit inputsChanged();
    }
}

QList<AudioDeviceInfo> AudioDeviceList::inputs() const
{
    QList<AudioDeviceInfo> result;
    const QList<QAudioDevice> list = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : list) {
        result.append({QString::fromUtf8(device.id()), device.description(), device.isDefault()});
    }
    return result;
}

QString AudioDeviceList::defaultInputId() const
{
    return QString::fromUtf8(QMediaDevices::defaultAudioInput().id());
}
