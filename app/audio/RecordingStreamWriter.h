#pragma once

#include "app/audio/AudioFormat.h"
#include "app/audio/CompressedAudioEncoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SampleRateConverter;

// Writes a recording's files on a worker thread while its samples arrive: the WAV file and,
// unless the format is WAV, the compressed copy, fed with the same 16-bit mono samples (raised
// to the encoders' 16000 Hz when the recording's rate is lower). At the stop only the last
// frames remain, so the files are ready at once whatever the length; they are the files a save
// from memory and a conversion of that WAV would give. Both grow under hidden partial names
// and are removed unless the save moves them into place.
class RecordingStreamWriter
{
public:
    RecordingStreamWriter(AudioFormat format, double inputRate, QByteArray wavHeader,
        QString wavPath, QString compressedPath);
    ~RecordingStreamWriter();
    RecordingStreamWriter(const RecordingStreamWriter &) = delete;
    RecordingStreamWriter &operator=(const RecordingStreamWriter &) = delete;

    AudioFormat format() const { return fileFormat; }
    double inputRate() const { return rate; }
    QString wavPath() const { return wavFile.fileName(); }
    QString compressedPath() const { return compressedFile; }

    // Any thread; never blocks on disk or encoding.
    void push(const int16_t *samples, qint64 count);
    // Samples pushed but not yet written.
    qint64 pending() const;
    // Writes the rest and closes both files (the WAV with its real sizes).
    void finish();
    // After finish(): which files are complete, and why not.
    bool wavReady() const { return wavOk; }
    qint64 wavDataBytes() const { return wavBytes; }
    bool compressedReady() const { return encoderOk; }
    QString wavError() const { return wavFailure; }
    QString compressedError() const { return encoderFailure; }
    double processingRate() const;
    // Stops and removes the partial files.
    void abort();

private:
    void run();
    void write(const std::vector<int16_t> &block);
    void failWav(const QString &reason);
    void failEncoder(const QString &reason);
    void close();

    AudioFormat fileFormat;
    double rate;
    QByteArray header;
    QFile wavFile;
    QString compressedFile;
    std::unique_ptr<CompressedAudioEncoder> encoder;
    std::unique_ptr<SampleRateConverter> upsampler;
    std::vector<float> floats;
    // Written by the worker, read after it has been joined.
    bool wavOk = false;
    bool encoderOk = false;
    qint64 wavBytes = 0;
    QString wavFailure;
    QString encoderFailure;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<int16_t>> queue;
    qint64 queued = 0;
    bool closing = false;
    bool stopped = false;
    std::thread worker;
};
