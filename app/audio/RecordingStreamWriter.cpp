/*
 * Takes samples from a recording through a queue and writes them to disk on one worker thread.
 * push() copies each block under the mutex; run() takes blocks out in order and passes them to
 * write(), which feeds the WAV file and the encoder. Either output can fail without stopping the
 * other. finish() lets the worker drain the queue and close() both files, while abort() drops what
 * is queued and deletes the files. The result flags and error texts have no lock of their own, so
 * they may be read only after the worker has been joined.
 */
#include "app/audio/RecordingStreamWriter.h"

#include "app/audio/RecordingFiles.h"
#include "platform/audio/SampleRateConverter.h"
#include "platform/core/PrivateFiles.h"

// The encoder's initializer tests the member compressedFile, because the parameter has been moved
// from by then; this needs compressedFile declared before encoder.
RecordingStreamWriter::RecordingStreamWriter(AudioFormat format, double inputRate,
    QByteArray wavHeader, QString wavPath, QString compressedPath)
    : fileFormat(format)
    , rate(inputRate)
    , header(std::move(wavHeader))
    , wavFile(std::move(wavPath))
    , compressedFile(std::move(compressedPath))
    , encoder(compressedFile.isEmpty() ? nullptr : CompressedAudioEncoder::create(format))
{
    if (encoder && inputRate != CompressedAudioEncoder::sourceRate) {
        const AudioStreamFormat mono {inputRate, 1, AudioStreamFormat::SampleType::Int16};
        upsampler = std::make_unique<SampleRateConverter>(mono, CompressedAudioEncoder::sourceRate);
    }
    // Started last, since run() uses the other members at once.
    worker = std::thread([this] { run(); });
}

RecordingStreamWriter::~RecordingStreamWriter()
{
    abort();
}

double RecordingStreamWriter::processingRate() const
{
    return encoder ? encoder->processingRate() : 0;
}

void RecordingStreamWriter::push(const int16_t *samples, qint64 count)
{
    // Also keeps a negative count out of the pointer arithmetic below.
    if (count <= 0) {
        return;
    }
    std::lock_guard lock(mutex);
    // Samples that arrive after finish() or abort() are dropped.
    if (closing) {
        return;
    }
    // Copied, so the caller may reuse its buffer as soon as push() returns.
    queue.emplace_back(samples, samples + count);
    queued += count;
    wake.notify_one();
}

qint64 RecordingStreamWriter::pending() const
{
    std::lock_guard lock(mutex);
    return queued;
}

void RecordingStreamWriter::failWav(const QString &reason)
{
    // Only the first failure is recorded; later blocks skip the WAV file.
    if (wavOk) {
        wavOk = false;
        wavFailure = reason;
        wavFile.close();
    }
}

void RecordingStreamWriter::failEncoder(const QString &reason)
{
    if (encoderOk) {
        encoderOk = false;
        encoderFailure = reason;
    }
}

void RecordingStreamWriter::write(const std::vector<int16_t> &block)
{
    if (wavOk) {
        const auto bytes = static_cast<qint64>(block.size() * sizeof(int16_t));
        // A short write counts as a failure, so wavBytes grows only by whole blocks: 160 samples
        // add 320 bytes.
        if (wavFile.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes) {
            failWav(wavFile.errorString());
        } else {
            wavBytes += bytes;
        }
    }
    if (!encoderOk) {
        return;
    }
    floats.clear();
    if (upsampler) {
        upsampler->process(block.data(), static_cast<qint64>(block.size()), floats);
    } else {
        floats.reserve(block.size());
        for (int16_t v : block) {
            // Maps the 16-bit range to -1.0 up to just below 1.0: -32768 gives -1.0 and 16384
            // gives 0.5.
            floats.push_back(v / 32768.0f);
        }
    }
    QString reason;
    if (!floats.empty()
        && !encoder->write(floats.data(), static_cast<qint64>(floats.size()), &reason)) {
        failEncoder(reason);
    }
}

void RecordingStreamWriter::close()
{
    if (wavOk) {
        const QByteArray sized = RecordingFiles::withSizes(header, wavBytes);
        // Goes back to the start and writes the sized header over the one with open sizes.
        if (!wavFile.flush() || !wavFile.seek(0) || wavFile.write(sized) != sized.size()
            || !wavFile.flush()) {
            failWav(wavFile.errorString());
        }
        wavFile.close();
        // Catches an error that shows only on closing; without this the WAV file would be reported
        // as ready.
        if (wavFile.error() != QFileDevice::NoError) {
            failWav(wavFile.errorString());
        }
    }
    if (encoderOk) {
        QString reason;
        // The converter's remaining samples must reach the encoder before finish(), or the end of
        // the sound would be missing from the copy.
        if (upsampler) {
            floats.clear();
            upsampler->flush(floats);
            if (!floats.empty()
                && !encoder->write(floats.data(), static_cast<qint64>(floats.size()), &reason)) {
                failEncoder(reason);
            }
        }
        if (encoderOk && !encoder->finish(&reason)) {
            failEncoder(reason);
        }
    }
}

void RecordingStreamWriter::run()
{
    // Unbuffered: after a crash the partial file holds all but the block being written.
    if (wavFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        && wavFile.write(header) == header.size()) {
        PrivateFiles::restrict(wavFile);
        wavOk = true;
    } else {
        wavFailure = wavFile.errorString();
        wavFile.close();
    }
    if (encoder) {
        encoderOk = encoder->open(compressedFile, &encoderFailure);
        if (encoderOk) {
            // The encoders' libraries create the file by the umask.
            PrivateFiles::restrict(compressedFile);
        }
    } else {
        encoderFailure = QStringLiteral("no encoder for this format");
    }
    for (;;) {
        std::vector<int16_t> block;
        {
            std::unique_lock lock(mutex);
            // The condition is tested before sleeping, so a block pushed before the worker gets
            // here is not missed.
            wake.wait(lock, [this] { return !queue.empty() || closing; });
            // After finish() the loop goes on until the queue is empty; after abort() it ends at
            // once, whatever is queued.
            if (stopped || queue.empty()) {
                break;
            }
            block = std::move(queue.front());
            queue.pop_front();
        }
        // Runs without the lock, so push() does not wait for the disk or the encoder.
        write(block);
        std::lock_guard lock(mutex);
        // Subtracted only after the write, so pending() still counts the block in hand.
        queued -= static_cast<qint64>(block.size());
    }
    bool aborted = false;
    {
        std::lock_guard lock(mutex);
        aborted = stopped;
    }
    // An aborted recording is not completed, as abort() deletes its files.
    if (!aborted) {
        close();
    }
}

void RecordingStreamWriter::finish()
{
    {
        std::lock_guard lock(mutex);
        closing = true;
        wake.notify_all();
    }
    // A second call finds nothing to join. After the join the worker's flags can be read without
    // the lock.
    if (worker.joinable()) {
        worker.join();
    }
    if (!encoderOk) {
        encoder.reset();
        QFile::remove(compressedFile);
    }
    if (!wavOk) {
        QFile::remove(wavFile.fileName());
    }
}

void RecordingStreamWriter::abort()
{
    {
        std::lock_guard lock(mutex);
        stopped = true;
        // Needed besides stopped, because the worker's wait looks only at the queue and closing.
        closing = true;
        wake.notify_all();
    }
    if (worker.joinable()) {
        worker.join();
    }
    wavFile.close();
    encoder.reset();
    // What the save moved into place is no longer under these names.
    QFile::remove(wavFile.fileName());
    if (!compressedFile.isEmpty()) {
        QFile::remove(compressedFile);
    }
}
