#include "app/audio/CompressedStreamWriter.h"

#include "platform/audio/SampleRateConverter.h"

#include <QFile>

CompressedStreamWriter::CompressedStreamWriter(AudioFormat format, double inputRate, QString path)
    : fileFormat(format)
    , rate(inputRate)
    , filePath(std::move(path))
    , encoder(CompressedAudioEncoder::create(format))
{
    if (!encoder) {
        failed = true;
        error = QStringLiteral("no encoder for this format");
        return;
    }
    if (inputRate != CompressedAudioEncoder::sourceRate) {
        AudioStreamFormat mono {inputRate, 1, AudioStreamFormat::SampleType::Int16};
        upsampler = std::make_unique<SampleRateConverter>(mono, CompressedAudioEncoder::sourceRate);
    }
    worker = std::thread([this] { run(); });
}

CompressedStreamWriter::~CompressedStreamWriter()
{
    abort();
}

double CompressedStreamWriter::processingRate() const
{
    return encoder ? encoder->processingRate() : 0;
}

void CompressedStreamWriter::push(const int16_t *samples, qint64 count)
{
    if (count <= 0) {
        return;
    }
    std::lock_guard lock(mutex);
    if (closing || failed) {
        return;
    }
    queue.emplace_back(samples, samples + count);
    queued += count;
    wake.notify_one();
}

qint64 CompressedStreamWriter::pending() const
{
    std::lock_guard lock(mutex);
    return queued;
}

void CompressedStreamWriter::encode(std::vector<int16_t> &block)
{
    floats.clear();
    if (upsampler) {
        upsampler->process(block.data(), static_cast<qint64>(block.size()), floats);
    } else {
        floats.reserve(block.size());
        for (int16_t v : block) {
            floats.push_back(v / 32768.0f);
        }
    }
    QString failure;
    if (!floats.empty()
        && !encoder->write(floats.data(), static_cast<qint64>(floats.size()), &failure)) {
        std::lock_guard lock(mutex);
        failed = true;
        error = failure;
    }
}

void CompressedStreamWriter::run()
{
    QString failure;
    if (!encoder->open(filePath, &failure)) {
        std::lock_guard lock(mutex);
        failed = true;
        error = failure;
        queue.clear();
        queued = 0;
        wake.notify_all();
        return;
    }
    for (;;) {
        std::vector<int16_t> block;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return !queue.empty() || closing || stopped; });
            if (stopped || failed) {
                break;
            }
            if (queue.empty()) {
                break; // closing and drained
            }
            block = std::move(queue.front());
            queue.pop_front();
        }
        encode(block);
        std::lock_guard lock(mutex);
        queued -= static_cast<qint64>(block.size());
        wake.notify_all();
    }
    std::unique_lock lock(mutex);
    if (stopped || failed) {
        return;
    }
    lock.unlock();
    if (upsampler) {
        floats.clear();
        upsampler->flush(floats);
        if (!floats.empty()
            && !encoder->write(floats.data(), static_cast<qint64>(floats.size()), &failure)) {
            lock.lock();
            failed = true;
            error = failure;
            return;
        }
    }
    if (!encoder->finish(&failure)) {
        lock.lock();
        failed = true;
        error = failure;
    }
}

bool CompressedStreamWriter::finish(QString *errorOut)
{
    {
        std::lock_guard lock(mutex);
        closing = true;
        wake.notify_all();
    }
    if (worker.joinable()) {
        worker.join();
    }
    std::lock_guard lock(mutex);
    stopped = true;
    if (failed) {
        if (errorOut) {
            *errorOut = error;
        }
        encoder.reset();
        QFile::remove(filePath);
        return false;
    }
    complete = true;
    return true;
}

void CompressedStreamWriter::abort()
{
    {
        std::lock_guard lock(mutex);
        if (complete) {
            return;
        }
        stopped = true;
        closing = true;
        wake.notify_all();
    }
    if (worker.joinable()) {
        worker.join();
    }
    encoder.reset();
    QFile::remove(filePath);
}
