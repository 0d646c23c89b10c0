/*
 * Decodes a whole sound file into interleaved float samples through libsndfile, and picks single
 * channels out of them. A failure while opening or reading yields no contents, and its text goes
 * to the caller's error string if one was given.
 */
#include "platform/audio/AudioFileReader.h"

#include <QFile>

#include <sndfile.h>

std::vector<float> AudioFileContents::channel(int index) const
{
    std::vector<float> result;
    if (index < 0 || index >= channels) {
        return result;
    }
    const qint64 count = frames();
    result.reserve(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        // Samples are interleaved by frame: in stereo, channel 1 of frame 3 is at 3 * 2 + 1 = 7.
        result.push_back(samples[static_cast<size_t>(i * channels + index)]);
    }
    return result;
}

std::optional<AudioFileContents> AudioFileReader::read(const QString &path, QString *error)
{
    SF_INFO info {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file) {
        if (error) {
            *error = QString::fromUtf8(sf_strerror(nullptr));
        }
        return std::nullopt;
    }
    AudioFileContents contents;
    contents.sampleRate = info.samplerate;
    contents.channels = info.channels;
    // Streams with open length (size fields FF FF FF FF) report a huge frame count; read in
    // blocks until the end instead of trusting it.
    std::vector<float> block(static_cast<size_t>(4096 * info.channels));
    for (;;) {
        // Counts frames, not floats, so a last block of 100 stereo frames appends 200 values.
        const sf_count_t got = sf_readf_float(file, block.data(), 4096);
        if (got <= 0) {
            break;
        }
        contents.samples.insert(contents.samples.end(), block.begin(),
            block.begin() + static_cast<long>(got * info.channels));
    }
    // The loop ends the same way at the end of the file and on an error; the status tells them
    // apart and must be read before the handle is closed.
    const int status = sf_error(file);
    if (status != SF_ERR_NO_ERROR) {
        if (error) {
            *error = QString::fromUtf8(sf_error_number(status));
        }
        sf_close(file);
        return std::nullopt;
    }
    sf_close(file);
    return contents;
}
