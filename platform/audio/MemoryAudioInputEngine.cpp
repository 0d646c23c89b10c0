/*
 * Plays frames held in memory through the capture interface, using a feeder thread in place of a
 * device. The feeder copies one chunk at a time under the mutex, optionally waits for its due
 * time, and calls the tap with the mutex released. The mutex and one condition variable cover the
 * data, the hold limit and the quit and idle flags, and every waiter shares that variable.
 * Stopping sets quit, wakes the feeder and joins it.
 */
#include "platform/audio/MemoryAudioInputEngine.h"

#include <chrono>

MemoryAudioInputEngine::MemoryAudioInputEngine(
    AudioStreamFormat format, QByteArray frames, QObject *parent)
    : AudioInputEngine(parent), fmt(format), data(std::move(frames))
{
}

MemoryAudioInputEngine::~MemoryAudioInputEngine()
{
    // Joins the feeder, because destroying a std::thread that is still joinable terminates the
    // program.
    stop();
}

bool MemoryAudioInputEngine::start(
    const QByteArray &, const AudioStreamFormat &, qint64 framesPerBuffer, Tap tap, QString *error)
{
    // The previous feeder must be joined before the flags are reset and a new thread is assigned
    // to the same member.
    stop();
    if (failStart || !fmt.isValid()) {
        if (error) {
            *error = QStringLiteral("Audio input failed to start");
        }
        return false;
    }
    {
        std::lock_guard lock(mutex);
        quit = false;
        idle = false;
    }
    deliveredFrames = 0;
    running = true;
    feeder
        = std::thread([this, framesPerBuffer, tap = std::move(tap)] { run(framesPerBuffer, tap); });
    return true;
}

void MemoryAudioInputEngine::holdAfter(qint64 frames)
{
    std::lock_guard lock(mutex);
    holdAt = frames;
}

void MemoryAudioInputEngine::release()
{
    std::lock_guard lock(mutex);
    holdAt = -1;
    // Cleared together with the limit, so that waitUntilDelivered() does not return on the idle
    // state reached at the old limit.
    idle = false;
    wake.notify_all();
}

void MemoryAudioInputEngine::append(const QByteArray &frames)
{
    std::lock_guard lock(mutex);
    data.append(frames);
    idle = false;
    wake.notify_all();
}

void MemoryAudioInputEngine::waitUntilDelivered()
{
    std::unique_lock lock(mutex);
    // Also returns when the engine stops or was never started; otherwise it would wait for a
    // feeder that does not exist.
    wake.wait(lock, [this] { return idle || quit || !running.load(); });
}

void MemoryAudioInputEngine::run(qint64 framesPerBuffer, Tap tap)
{
    const int frameBytes = fmt.bytesPerFrame();
    const auto begin = std::chrono::steady_clock::now();
    qint64 position = 0;
    QByteArray chunk;
    for (;;) {
        qint64 limit = 0;
        qint64 count = 0;
        {
            std::unique_lock lock(mutex);
            for (;;) {
                const qint64 total = data.size() / frameBytes;
                // The hold limit counts from the start of the data: with 1000 frames held in
                // memory and a hold at 600, delivery pauses at 600.
                limit = holdAt >= 0 ? std::min(holdAt, total) : total;
                if (quit || position < limit) {
                    break;
                }
                // Reached only when the tap has returned for everything up to the limit. The loop
                // then rechecks after each wakeup, as the variable is shared with other waiters.
                idle = true;
                wake.notify_all();
                wake.wait(lock);
            }
            if (quit) {
                break;
            }
            // Copied under the lock: append() may grow the data meanwhile.
            count = std::min(framesPerBuffer, limit - position);
            chunk = data.mid(position * frameBytes, count * frameBytes);
        }
        if (pace > 0) {
            const auto due
                = begin + std::chrono::duration<double>((position + count) / fmt.sampleRate / pace);
            std::unique_lock lock(mutex);
            wake.wait_until(lock, due, [this] { return quit; });
            if (quit) {
                break;
            }
        }
        // Called without the lock, so a slow tap does not hold up append() or release().
        tap(chunk.constData(), count, fmt);
        position += count;
        deliveredFrames = position;
    }
    running = false;
}

void MemoryAudioInputEngine::stop()
{
    {
        std::lock_guard lock(mutex);
        // Set under the lock so the feeder cannot miss the wakeup between checking quit and going
        // to sleep.
        quit = true;
        wake.notify_all();
    }
    if (feeder.joinable()) {
        feeder.join();
    }
    running = false;
}
