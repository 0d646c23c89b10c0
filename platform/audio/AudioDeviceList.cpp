#include "platform/audio/AudioDeviceList.h"

#include <QAudioDevice>
#include <QMediaDevices>

AudioDeviceList::AudioDeviceList(QObject *parent)
    : QObject(parent), devices(new QMediaDevices(this))
{
    connect(devices, &QMediaDevices::audioInputsChanged, this, &AudioDeviceList::inputsChanged);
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
