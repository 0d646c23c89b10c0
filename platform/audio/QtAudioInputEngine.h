#pragma once

#include "platform/audio/AudioInputEngine.h"

#include <QAudioDevice>

#include <atomic>
#include <memory>

class QAudioSource;
class QThread;

// Capture through Qt Multimedia (PulseAudio or PipeWire's PulseAudio server). The source lives
// on a thread of its own, so the tap never waits for the GUI thread.
class QtAudioInputEngine : public AudioInputEngine
{
    Q_OBJECT
public:
    explicit QtAudioInputEngine(QObject *parent = nullptr);
    ~QtAudioInputEngine() override;

    AudioStreamFormat hardwareFormat(const QByteArray &deviceId) override;
    bool start(const QByteArray &deviceId, const AudioStreamFormat &format, qint64 framesPerBuffer,
        Tap tap, QString *error) override;
    AudioStreamFormat format() const override { return running; }
    void stop() override;
    bool isRunning() const override { return active.load(); }

    // The device of that id, or the default input for an empty id; null when missing.
    static QAudioDevice findInput(const QByteArray &deviceId);

private:
    class TapDevice;
    void stopOnThread(bool flush);

    QThread *thread;
    QObject *worker;
    QAudioSource *source = nullptr;
    TapDevice *sink = nullptr;
    AudioStreamFormat running;
    std::atomic<bool> active {false};
    std::atomic<bool> stopping {false};
};
