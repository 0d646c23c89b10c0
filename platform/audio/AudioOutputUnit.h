#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QAudioSink;
class QThread;

// The default output, pulling mono float samples from a render callback. The sink lives on a
// thread of its own, where the callback runs; start and stop return at once and take effect
// on that thread.
class AudioOutputUnit : public QObject
{
    Q_OBJECT
public:
    // Fills frames mono float samples. Runs on the output thread.
    using Render = std::function<void(float *out, qint64 frames)>;

    explicit AudioOutputUnit(Render render, QObject *parent = nullptr);
    ~AudioOutputUnit() override;

    // False when the system has no output device at all.
    static bool hasOutput();
    // Description and id of the default output, empty when there is none.
    static QString defaultOutputName();
    static QString defaultOutputId();

    void setSampleRate(double rate);
    double sampleRate() const { return rate.load(); }
    // Starts (or restarts) pulling; result is reported by started().
    void start();
    void stop();
    bool isRunning() const { return running.load(); }

signals:
    // After each start, on the output thread: ok, or the reason it failed.
    void started(bool ok, const QString &error);

private:
    class RenderDevice;
    void startOnThread();
    void stopOnThread();

    Render render;
    QThread *thread;
    QObject *worker;
    QAudioSink *sink = nullptr;
    RenderDevice *device = nullptr;
    std::atomic<double> rate {44100.0};
    std::atomic<bool> running {false};
};
