#pragma once

#include "platform/audio/AudioStreamFormat.h"

#include <QObject>

#include <functional>

// A capture stream with a tap: frames reach the tap on the engine's own capture thread, in
// buffers of a fixed number of frames (the last one of a stream may be shorter).
class AudioInputEngine : public QObject
{
    Q_OBJECT
public:
    using Tap = std::function<void(
        const void *frames, qint64 frameCount, const AudioStreamFormat &format)>;

    using QObject::QObject;

    // The format the device delivers natively; invalid when there is no such device. An empty
    // id names the system's default input.
    virtual AudioStreamFormat hardwareFormat(const QByteArray &deviceId) = 0;
    // Starts capture in format (the nearest the device accepts when it refuses it; see
    // format()). Blocks until the stream runs or fails.
    virtual bool start(const QByteArray &deviceId, const AudioStreamFormat &format,
        qint64 framesPerBuffer, Tap tap, QString *error)
        = 0;
    // The format the running stream delivers.
    virtual AudioStreamFormat format() const = 0;
    // Hands the frames still buffered to the tap, then stops. On return the tap is not running
    // and will not be called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

signals:
    // The stream ended without stop(): the device was removed or failed.
    void interrupted(const QString &reason);
};
