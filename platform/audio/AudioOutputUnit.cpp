/*
 * Plays mono float audio by letting a Qt sink pull from a device whose read function calls the
 * render callback. The public start and stop only post work to a worker object living on a
 * dedicated thread, and the sink and device are created, used and deleted there, so these two
 * pointers need no lock. The rate and the running flag are read from other threads and are
 * therefore atomic. Destruction first stops the sink on its own thread, then ends that thread,
 * then frees the worker.
 */
#include "platform/audio/AudioOutputUnit.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

class AudioOutputUnit::RenderDevice : public QIODevice
{
public:
    // Keeps a reference to the unit's callback, not a copy, so the device must not outlive the
    // unit.
    explicit RenderDevice(const Render &render) : render(render) { }

protected:
    qint64 readData(char *data, qint64 maxlen) override
    {
        // Only whole floats are rendered: a request for 4098 bytes yields 1024 frames and reports
        // 4096 bytes.
        const qint64 frames = maxlen / static_cast<qint64>(sizeof(float));
        if (frames > 0) {
            render(reinterpret_cast<float *>(data), frames);
        }
        return frames * static_cast<qint64>(sizeof(float));
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    // The callback can produce samples at any time, so a constant large amount is reported instead
    // of a real fill level.
    qint64 bytesAvailable() const override { return 1 << 20; }

private:
    const Render &render;
};

AudioOutputUnit::AudioOutputUnit(Render render, QObject *parent)
    : QObject(parent), render(std::move(render)), thread(new QThread), worker(new QObject)
{
    thread->setObjectName(QStringLiteral("AudioOutput"));
    // The worker has no parent because Qt refuses to move an object that has one to another
    // thread.
    worker->moveToThread(thread);
    thread->start(QThread::TimeCriticalPriority);
}

AudioOutputUnit::~AudioOutputUnit()
{
    // Blocks until the sink is gone, since the posted lambda uses this object and needs the
    // thread's event loop. The unit must be destroyed from a different thread, or this call would
    // wait for itself.
    QMetaObject::invokeMethod(
        worker, [this] { stopOnThread(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    // The thread has ended, so nothing else can touch the worker now.
    delete worker;
    delete thread;
}

bool AudioOutputUnit::hasOutput()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

QString AudioOutputUnit::defaultOutputName()
{
    return QMediaDevices::defaultAudioOutput().description();
}

QString AudioOutputUnit::defaultOutputId()
{
    return QString::fromUtf8(QMediaDevices::defaultAudioOutput().id());
}

void AudioOutputUnit::setSampleRate(double value)
{
    // Read when a sink is created, so a running stream keeps its old rate until the next start().
    rate = value;
}

void AudioOutputUnit::start()
{
    QMetaObject::invokeMethod(worker, [this] { startOnThread(); });
}

void AudioOutputUnit::stop()
{
    QMetaObject::invokeMethod(worker, [this] { stopOnThread(); });
}

void AudioOutputUnit::startOnThread()
{
    // Makes a second start() a restart: the old sink and device are released before new ones
    // replace the pointers.
    stopOnThread();
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        emit started(false, QStringLiteral("no output device"));
        return;
    }
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(rate.load()));
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    sink = new QAudioSink(output, format);
    device = new RenderDevice(render);
    device->open(QIODevice::ReadOnly);
    sink->start(device);
    if (sink->error() != QAudio::NoError) {
        // The code is saved first because stopOnThread() deletes the sink it comes from.
        const int status = static_cast<int>(sink->error());
        stopOnThread();
        emit started(false, QString::number(status));
        return;
    }
    running = true;
    emit started(true, {});
}

void AudioOutputUnit::stopOnThread()
{
    if (sink) {
        // The sink reads from the device, so it has to be stopped and deleted before the device
        // goes.
        sink->stop();
        delete sink;
        sink = nullptr;
    }
    delete device;
    device = nullptr;
    running = false;
}
