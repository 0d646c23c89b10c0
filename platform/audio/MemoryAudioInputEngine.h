#pragma once

#include "platform/audio/AudioInputEngine.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Capture from frames held in memory (a decoded file), delivered on a thread of its own like a
// device would. Benchmarks and tests feed recordings of a known length through the same tap
// path as the microphone. With a pace of 0 the frames arrive as fast as the tap takes them.
class MemoryAudioInputEngine : public AudioInputEngine
{
    Q_OBJECT
public:
    MemoryAudioInputEngine(AudioStreamFormat format, QByteArray frames, QObject *parent = nullptr);
    ~MemoryAudioInputEngine() override;

    // Real-time multiple: 1 = as a device, 0 = no waiting.
    void setPace(double realTimeMultiple) { pace = realTimeMultiple; }
    // Deliver only up to this many frames until release() is called (-1: everything).
    void holdAfter(qint64 frames);
    void release();
    // Appends frames to deliver after those already held.
    void append(const QByteArray &frames);
    // Frames handed to the tap so far.
    qint64 delivered() const { return deliveredFrames.load(); }
    // Blocks until every frame allowed so far went through the tap.
    void waitUntilDelivered();
    // Makes start() fail, like a device that refuses to open.
    void setFailStart(bool fail) { failStart = fail; }

    AudioStreamFormat hardwareFormat(const QByteArray &deviceId) override { return fmt; }
    bool start(const QByteArray &deviceId, const AudioStreamFormat &format, qint64 framesPerBuffer,
        Tap tap, QString *error) override;
    AudioStreamFormat format() const override { return fmt; }
    void stop() override;
    bool isRunning() const override { return running.load(); }

private:
    void run(qint64 framesPerBuffer, Tap tap);

    AudioStreamFormat fmt;
    QByteArray data;
    double pace = 0;
    qint64 holdAt = -1;
    bool failStart = false;
    std::thread feeder;
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool idle = false;
    std::atomic<bool> running {false};
    std::atomic<qint64> deliveredFrames {0};
};
