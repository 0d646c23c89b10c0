#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QMediaDevices;
class QTimer;

// One capture device as the system lists it.
struct AudioDeviceInfo
{
    QString id;
    QString name;
    bool isDefault = false;
};

// The system's capture devices and a listener for their changes. Lives on the main thread.
class AudioDeviceList : public QObject
{
    Q_OBJECT
public:
    explicit AudioDeviceList(QObject *parent = nullptr);

    // In the system's order; Qt's PulseAudio backend leaves monitor sources out.
    QList<AudioDeviceInfo> inputs() const;
    QString defaultInputId() const;

signals:
    // A device was connected or removed, or the default changed.
    void inputsChanged();

private:
    QStringList snapshot() const;
    void checkForChanges();

    QMediaDevices *devices;
    QTimer *poll;
    QStringList last;
};
