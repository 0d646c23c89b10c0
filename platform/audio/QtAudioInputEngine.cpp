/*
 * Captures through a Qt audio source that writes into a device, which regroups the bytes into
 * buffers of fixed size for the tap. The source and the device are created and deleted on a
 * dedicated thread, reached through a worker object and blocking calls, so start and stop report
 * back only when the work is done. The tap runs on that thread too. A flag set during a deliberate
 * stop keeps the state handler from reporting it as an interruption.
 */
#include "platform/audio/QtAudioInputEngine.h"

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <cstring>

// Collects what the source writes and hands it to the tap in whole buffers.
class QtAudioInputEngine::TapDevice : public QIODevice
{
public:
    // Buffers are measured in bytes: 480 frames of stereo Float32 make 480 × 8 = 3840.
    TapDevice(AudioStreamFormat format, qint64 framesPerBuffer, Tap tap)
        : format(format), bufferBytes(framesPerBuffer * format.bytesPerFrame()), tap(std::move(tap))
    {
        pending.reserve(static_cast<int>(bufferBytes));
    }

    void flush()
    {
        const int frameBytes = format.bytesPerFrame();
        // The division rounds down to whole frames: 10 pending bytes with 4-byte frames deliver 8,
        // and the remainder is discarded.
        const qint64 whole = pending.size() / frameBytes * frameBytes;
        if (whole > 0) {
            tap(pending.constData(), whole / frameBytes, format);
        }
        pending.clear();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        qint64 offset = 0;
        while (offset < length) {
            // Takes no more than the current buffer still needs. With 1000-byte buffers and 600
            // bytes pending, a write of 1500 takes 400 and delivers, takes 1000 and delivers, then
            // keeps 100.
            const qint64 take = std::min(length - offset, bufferBytes - pending.size());
            pending.append(data + offset, take);
            offset += take;
            if (pending.size() == bufferBytes) {
                tap(pending.constData(), bufferBytes / format.bytesPerFrame(), format);
                pending.clear();
            }
        }
        // Every byte was either delivered or stored, so the write is reported as complete.
        return length;
    }

private:
    AudioStreamFormat format;
    qint64 bufferBytes;
    Tap tap;
    QByteArray pending;
};

QtAudioInputEngine::QtAudioInputEngine(QObject *parent)
    : AudioInputEngine(parent), thread(new QThread), worker(new QObject)
{
    thread->setObjectName(QStringLiteral("AudioInput"));
    worker->moveToThread(thread);
    thread->start(QThread::TimeCriticalPriority);
}

QtAudioInputEngine::~QtAudioInputEngine()
{
    // Must come before quit(), because the blocking call needs the thread's event loop to be
    // running.
    stop();
    thread->quit();
    thread->wait();
    // The thread has ended, so nothing else can touch the worker now.
    delete worker;
    delete thread;
}

QAudioDevice QtAudioInputEngine::findInput(const QByteArray &deviceId)
{
    if (deviceId.isEmpty()) {
        return QMediaDevices::defaultAudioInput();
    }
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    for (const QAudioDevice &device : inputs) {
        if (device.id() == deviceId) {
            return device;
        }
    }
    // An unknown id gives a null device instead of falling back to the default input.
    return {};
}

AudioStreamFormat QtAudioInputEngine::hardwareFormat(const QByteArray &deviceId)
{
    const QAudioDevice device = findInput(deviceId);
    if (device.isNull()) {
        return {};
    }
    return AudioStreamFormat::fromQt(device.preferredFormat());
}

bool QtAudioInputEngine::start(const QByteArray &deviceId, const AudioStreamFormat &requested,
    qint64 framesPerBuffer, Tap tap, QString *error)
{
    stop();
    bool ok = false;
    QString failure;
    // Blocking keeps the locals captured by reference alive while the lambda runs, and lets it
    // fill in ok and failure for the caller.
    QMetaObject::invokeMethod(
        worker,
        [&] {
            const QAudioDevice device = findInput(deviceId);
            if (device.isNull()) {
                failure = QStringLiteral("No audio input device");
                return;
            }
            QAudioFormat format = requested.toQt();
            if (!device.isFormatSupported(format)) {
                // Take what the device offers; the converter downstream handles any layout.
                format = device.preferredFormat();
            }
            // Records the format really in use, which may differ from the requested one; format()
            // and the tap both report this one.
            running = AudioStreamFormat::fromQt(format);
            if (!running.isValid()) {
                failure = QStringLiteral("Unsupported input format");
                return;
            }
            source = new QAudioSource(device, format);
            // Asks for room for four tap buffers, so a short delay on this thread need not lose
            // audio.
            source->setBufferSize(
                static_cast<qsizetype>(framesPerBuffer * running.bytesPerFrame() * 4));
            sink = new TapDevice(running, framesPerBuffer, std::move(tap));
            sink->open(QIODevice::WriteOnly);
            QObject::connect(
                source, &QAudioSource::stateChanged, worker, [this](QAudio::State state) {
                    // Ignores pauses and other state changes, and stops caused by stopOnThread(),
                    // which sets stopping before it touches the source.
                    if (state != QAudio::StoppedState || stopping.load() || !source) {
                        return;
                    }
                    if (source->error() != QAudio::NoError) {
                        const QString reason = QStringLiteral("Audio input stopped (error %1)")
                                                   .arg(static_cast<int>(source->error()));
                        active = false;
                        emit interrupted(reason);
                    }
                });
            source->start(sink);
            if (source->error() != QAudio::NoError || source->state() == QAudio::StoppedState) {
                failure = QStringLiteral("Audio input failed to start (error %1)")
                              .arg(static_cast<int>(source->error()));
                // Nothing is flushed, so a failed start does not hand leftover frames to the tap.
                stopOnThread(false);
                return;
            }
            active = true;
            ok = true;
        },
        Qt::BlockingQueuedConnection);
    if (!ok && error) {
        *error = failure;
    }
    return ok;
}

void QtAudioInputEngine::stopOnThread(bool flush)
{
    stopping = true;
    if (source) {
        // The source goes first: after that nothing more is written, and the flush below delivers
        // the true end of the stream.
        source->stop();
        delete source;
        source = nullptr;
    }
    if (sink) {
        if (flush) {
            sink->flush();
        }
        delete sink;
        sink = nullptr;
    }
    active = false;
    stopping = false;
}

void QtAudioInputEngine::stop()
{
    // A blocking queued call from the worker's own thread would deadlock, so the work is done
    // directly there.
    if (QThread::currentThread() == thread) {
        stopOnThread(true);
        return;
    }
    QMetaObject::invokeMethod(
        worker, [this] { stopOnThread(true); }, Qt::BlockingQueuedConnection);
}
