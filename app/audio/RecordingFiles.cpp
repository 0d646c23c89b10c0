/*
 * Turns the samples of a finished recording into files in the recordings folder: a WAV file first,
 * then, for opus and aac, a compressed copy under the same base name. saveRecording() leads: it
 * takes over what the stream writer put on disk during the recording where that is usable, and
 * otherwise writes the samples from memory or encodes the saved WAV file. Because the WAV file
 * comes first, a failed compression still leaves the recording on disk.
 */
#include "app/audio/RecordingFiles.h"

#include "app/audio/CompressedAudioEncoder.h"
#include "app/audio/RecordingStreamWriter.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/SampleRateConverter.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {
void appendLE32(QByteArray &bytes, quint32 value)
{
    // WAV fields are little-endian, so the bytes are laid out explicitly whatever the host's
    // order.
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

void appendLE16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

QString rateText(double rate)
{
    return QString::number(rate, 'f', 1);
}

// Encodes the WAV file at path into out through encoder, at the encoders' 16000 Hz.
bool encodeFile(
    const QString &wavPath, const QString &out, CompressedAudioEncoder &encoder, QString *error)
{
    const auto wav = AudioFileReader::read(wavPath, error);
    if (!wav) {
        return false;
    }
    // Encoding removes its output on every failure from here on, so no partial file is left under
    // the final name; the WAV file is not touched.
    if (!encoder.open(out, error)) {
        QFile::remove(out);
        return false;
    }
    std::vector<float> source;
    const AudioStreamFormat format {
        wav->sampleRate, wav->channels, AudioStreamFormat::SampleType::Float32};
    SampleRateConverter converter(format, CompressedAudioEncoder::sourceRate);
    converter.process(wav->samples.data(), wav->frames(), source);
    // The converter may still hold the last samples after process(); without the flush the end of
    // the recording could be missing from the copy.
    converter.flush(source);
    const bool ok = encoder.write(source.data(), static_cast<qint64>(source.size()), error)
        && encoder.finish(error);
    if (!ok) {
        QFile::remove(out);
    }
    return ok;
}

const QString opusAnnouncement = QStringLiteral("🔄 Converting WAV to Ogg Opus...");
const QString aacAnnouncement = QStringLiteral("🔄 Converting WAV to AAC using FFmpeg...");

void logOpusFormats(double processingRate, double targetRate)
{
    Log::line(QStringLiteral("🐛 DEBUG: Encoder source format: ")
        + rateText(CompressedAudioEncoder::sourceRate) + QStringLiteral(" Hz"));
    Log::line(QStringLiteral("🐛 DEBUG: Encoder processing format: ") + rateText(processingRate)
        + QStringLiteral(" Hz"));
    Log::line(QStringLiteral("🐛 DEBUG: Input WAV sample rate: ") + rateText(targetRate)
        + QStringLiteral(" Hz"));
}

} // namespace

// Builds the 44-byte PCM header before the length is known: both size fields hold 0xFFFFFFFF until
// withSizes() fills them in. For 1 channel, 16 bits and 16000 Hz the byte rate is 16000 * 1 * 16 /
// 8 = 32000 and the block size is 2.
QByteArray RecordingFiles::createWAVHeader(
    quint16 channels, quint16 bitsPerSample, double sampleRate)
{
    const auto rate = static_cast<quint32>(sampleRate);
    QByteArray header;
    header.reserve(44);
    header.append("RIFF");
    appendLE32(header, 0xFFFFFFFFu);
    header.append("WAVE");
    header.append("fmt ");
    appendLE32(header, 16);
    appendLE16(header, 1);
    appendLE16(header, channels);
    appendLE32(header, rate);
    appendLE32(header, rate * channels * bitsPerSample / 8);
    appendLE16(header, static_cast<quint16>(channels * bitsPerSample / 8));
    appendLE16(header, bitsPerSample);
    header.append("data");
    appendLE32(header, 0xFFFFFFFFu);
    return header;
}

// Works on its own copy, so the caller's header keeps its placeholders. A header shorter than 44
// bytes comes back unchanged.
QByteArray RecordingFiles::withSizes(QByteArray header, qint64 dataBytes)
{
    if (header.size() >= 44) {
        // The RIFF size counts everything after its own field, hence 44 - 8 = 36 bytes of header
        // plus the data. One second of 16-bit mono at 16000 Hz has 32000 data bytes, giving 32036
        // here and 32000 at offset 40.
        qToLittleEndian(static_cast<quint32>(36 + dataBytes), header.data() + 4);
        qToLittleEndian(static_cast<quint32>(dataBytes), header.data() + 40);
    }
    return header;
}

QString RecordingFiles::baseName(const QDateTime &time)
{
    // The time is cut to whole seconds and its colons become hyphens, so 09:30:05Z turns into
    // 09-30-05Z. Two recordings saved within one second get the same name, which uniqueBase() then
    // tells apart.
    return time.toUTC().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
}

QString RecordingFiles::uniqueBase(const QString &folder, const QString &base)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        bool taken = false;
        // A base counts as taken when a file with any listed format's extension has it, so the WAV
        // file and its compressed copy can share one base without replacing another recording's
        // file. With base.wav and base-2.opus present, the result is base-3.
        for (AudioFormat format : AudioFormats::allCases()) {
            taken = taken || dir.exists(candidate + AudioFormats::extension(format));
        }
        if (!taken) {
            return candidate;
        }
    }
}

bool RecordingFiles::writeWAV(
    const QString &path, const QByteArray &header, const QByteArray &samples, QString *error)
{
    // QSaveFile writes to a temporary file and moves it to path at commit, so a failed write
    // leaves no half-written WAV file there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // Applied before the write, so it is in effect before the file holds any samples.
    PrivateFiles::restrict(file);
    const QByteArray bytes = withSizes(header, samples.size()) + samples;
    // A short write skips the commit. The error text is read before cancelWriting().
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

std::optional<QString> RecordingFiles::convertToOpus(const QString &wavPath, const QString &base,
    const QString &folder, double targetRate, QString *error)
{
    const QString out = folder + QLatin1Char('/') + base + QStringLiteral(".opus");
    Log::line(opusAnnouncement);
    // Not null here: create() returns none only for wav.
    auto encoder = CompressedAudioEncoder::create(AudioFormat::opus);
    logOpusFormats(encoder->processingRate(), targetRate);
    if (!encodeFile(wavPath, out, *encoder, error)) {
        return std::nullopt;
    }
    Log::line(QStringLiteral("📁 OggOpus file: ") + out);
    return out;
}

std::optional<QString> RecordingFiles::convertToAAC(
    const QString &wavPath, const QString &base, const QString &folder, QString *error)
{
    const QString out = folder + QLatin1Char('/') + base + QStringLiteral(".m4a");
    Log::line(aacAnnouncement);
    auto encoder = CompressedAudioEncoder::create(AudioFormat::aac);
    if (!encodeFile(wavPath, out, *encoder, error)) {
        return std::nullopt;
    }
    Log::line(QStringLiteral("📁 AAC file: ") + out);
    return out;
}

// The result tells three outcomes apart: an empty wavPath means nothing was saved, a wavPath with
// an error means only the compressed copy failed, and a filled result names the file to hand on.
// The stream may be null, in which case everything is made from the samples in memory.
RecordingFiles::SavedRecording RecordingFiles::saveRecording(const QByteArray &header,
    const QByteArray &samples, AudioFormat format, double targetRate, RecordingStreamWriter *stream)
{
    SavedRecording saved;
    saved.folder = Paths::recordingsDir();
    Paths::ensureDir(saved.folder);
    const QString base = uniqueBase(saved.folder, baseName(QDateTime::currentDateTimeUtc()));
    saved.wavPath = saved.folder + QLatin1Char('/') + base + QStringLiteral(".wav");
    // Ended before its files are looked at, since the checks and renames below rely on their final
    // state.
    if (stream) {
        stream->finish();
    }
    QString error;
    // The streamed file is used only when it holds exactly as many bytes as the samples in memory:
    // 60000 on disk against 64000 in memory means it is written again from memory. The rename
    // comes last, so a file that fails a check is not moved.
    const bool streamedWav = stream && stream->wavReady()
        && stream->wavDataBytes() == samples.size()
        && QFile::rename(stream->wavPath(), saved.wavPath);
    // Without a WAV file there is nothing to encode from, so the save ends here, with wavPath
    // cleared to show that no file was written.
    if (!streamedWav && !writeWAV(saved.wavPath, header, samples, &error)) {
        if (stream) {
            stream->abort();
        }
        Log::line(QStringLiteral("❌ Error during audio conversion: ") + error);
        saved.wavPath.clear();
        saved.error = error;
        return saved;
    }
    Log::line(QStringLiteral("📁 WAV file: ") + saved.wavPath);

    std::optional<QString> result;
    const QString out = saved.folder + QLatin1Char('/') + base + AudioFormats::extension(format);
    // A streamed copy counts only if it was made in the format asked for now and can be renamed;
    // otherwise the saved WAV file is encoded from the start, which takes longer but gives the
    // same kind of file.
    if (format == AudioFormat::wav) {
        Log::line(QStringLiteral("📦 Using WAV format (no conversion)"));
        result = saved.wavPath;
    } else if (stream && stream->format() == format && stream->compressedReady()
        && QFile::rename(stream->compressedPath(), out)) {
        // The copy was encoded while recording; the lines still tell the conversion's story.
        if (format == AudioFormat::opus) {
            Log::line(opusAnnouncement);
            logOpusFormats(stream->processingRate(), targetRate);
            Log::line(QStringLiteral("📁 OggOpus file: ") + out);
        } else {
            Log::line(aacAnnouncement);
            Log::line(QStringLiteral("📁 AAC file: ") + out);
        }
        result = out;
    } else {
        result = format == AudioFormat::opus
            ? convertToOpus(saved.wavPath, base, saved.folder, targetRate, &error)
            : convertToAAC(saved.wavPath, base, saved.folder, &error);
    }
    // Must follow both renames: the files to keep have left the stream's paths by now.
    if (stream) {
        stream->abort();
    }
    // wavPath stays set here, so the caller can still hand on the WAV file.
    if (!result) {
        Log::line(QStringLiteral("❌ Error during audio conversion: ") + error);
        saved.error = error;
        return saved;
    }
    saved.result = *result;
    if (format != AudioFormat::wav) {
        const QFileInfo wav(saved.wavPath);
        const QFileInfo compressed(saved.result);
        // The size check also keeps the percentage below from dividing by zero.
        if (wav.exists() && compressed.exists() && wav.size() > 0) {
            const qint64 wavBytes = wav.size();
            const qint64 compressedBytes = compressed.size();
            // For 32000 WAV bytes and 4000 compressed bytes this logs 28000 bytes saved and 12.5%,
            // the share that remains rather than the share saved.
            Log::line(QStringLiteral("📊 Size comparison - WAV: %1 bytes, %2: %3 bytes (saved %4 "
                                     "bytes, %5% of WAV size)")
                          .arg(wavBytes)
                          .arg(AudioFormats::label(format))
                          .arg(compressedBytes)
                          .arg(wavBytes - compressedBytes)
                          .arg(QString::number(compressedBytes * 100.0 / wavBytes, 'f', 1)));
        }
    }
    Log::line(QStringLiteral("💾 Saved recordings to: ") + saved.folder);
    return saved;
}
