/*
 * Turns hidden partial WAV files left in a folder into normal recordings. For each partial,
 * recoverOne checks the header, trims the data to whole frames, writes the real sizes in place,
 * renames the file and then deletes its compressed partials. recoverRecordings does this for the
 * whole list before it converts anything, so a slow or interrupted conversion finds the WAV files
 * already under their final names. A partial that fails is logged and skipped, and the rest go on.
 * recoverInBackground lists the folder on the calling thread and leaves the file work to the pool.
 */
#include "app/audio/RecordingRecovery.h"

#include "app/audio/RecordingFiles.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtEndian>

namespace {
constexpr qint64 headerBytes = 44;
const QString partialSuffix = QStringLiteral(".partial");

// ".recording-<id>.wav.partial" → ".recording-<id>"
QString stem(const QString &partialPath)
{
    const QString name = QFileInfo(partialPath).fileName();
    // Both suffixes are cut by length: the 24 characters of ".recording-7.wav.partial" less 4 and
    // 8 leave the 12 of ".recording-7".
    return name.left(
        name.size() - AudioFormats::extension(AudioFormat::wav).size() - partialSuffix.size());
}

// The partial's name does not tell which format was streamed beside it, so each compressed format
// is tried; removing a file that does not exist just fails and is ignored.
void removeCompressedPartials(const QString &folder, const QString &stemName)
{
    for (AudioFormat format : AudioFormats::allCases()) {
        if (format != AudioFormat::wav) {
            QFile::remove(folder + QLatin1Char('/') + stemName + AudioFormats::extension(format)
                + partialSuffix);
        }
    }
}

// With "data" at byte 36 no other chunk sits before the samples, so they start at byte 44 and the
// fixed offsets read later (24, 28, 32) hold. The size fields are not compared, so a header with
// open sizes and one already filled in both pass.
bool isRecorderHeader(const QByteArray &header)
{
    return header.size() == headerBytes && header.startsWith("RIFF")
        && header.mid(8, 8) == "WAVEfmt " && header.mid(36, 4) == "data";
}
} // namespace

QStringList RecordingRecovery::findPartials(const QString &folder)
{
    const QDir dir(folder);
    QStringList found;
    // The names start with a dot, which Unix treats as hidden: without QDir::Hidden the list would
    // be empty.
    const QStringList names
        = dir.entryList({QStringLiteral(".recording-*") + AudioFormats::extension(AudioFormat::wav)
                            + partialSuffix},
            QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        found << dir.filePath(name);
    }
    return found;
}

namespace {
std::optional<RecordingRecovery::Recovered> recoverOne(const QString &partialPath)
{
    const QFileInfo info(partialPath);
    const QString folder = info.absolutePath();
    const QString stemName = stem(partialPath);
    // Read before the header is written, which would change it.
    const QDateTime modified = info.lastModified();
    QFile file(partialPath);
    // A file of exactly 44 bytes passes and becomes a recording of 0 seconds.
    if (file.size() < headerBytes) {
        file.remove();
        removeCompressedPartials(folder, stemName);
        Log::line(
            QStringLiteral("🗑️ Removed an interrupted recording too short to hold sound: ")
            + info.fileName());
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadWrite)) {
        Log::line(QStringLiteral("❌ Could not recover the interrupted recording ") + info.fileName()
            + QStringLiteral(": ") + file.errorString());
        return std::nullopt;
    }
    const QByteArray header = file.read(headerBytes);
    // Nothing has been written yet, so a foreign file stays as it was, and so do the compressed
    // partials beside it.
    if (!isRecorderHeader(header)) {
        Log::line(QStringLiteral("⚠️ Left alone: ") + info.fileName()
            + QStringLiteral(" is not a WAV file of the recorder"));
        return std::nullopt;
    }
    // Bytes per sample frame; at least 1, because a zero field would make the remainder below
    // divide by zero.
    const qint64 frameBytes = std::max<quint16>(1, qFromLittleEndian<quint16>(header.data() + 32));
    const qint64 byteRate = qFromLittleEndian<quint32>(header.data() + 28);
    qint64 dataBytes = file.size() - headerBytes;
    // With 2-byte frames, 1001 data bytes become 1000: half a sample at the end is dropped.
    dataBytes -= dataBytes % frameBytes;
    const QByteArray sized = RecordingFiles::withSizes(header, dataBytes);
    // The read left the position at 44, so seek(0) is needed to overwrite the header and not the
    // first samples. The flush brings out a write error before the file gets its final name.
    if (!file.resize(headerBytes + dataBytes) || !file.seek(0) || file.write(sized) != sized.size()
        || !file.flush()) {
        Log::line(QStringLiteral("❌ Could not recover the interrupted recording ") + info.fileName()
            + QStringLiteral(": ") + file.errorString());
        return std::nullopt;
    }
    file.close();
    // The base is free in every format, so the compressed copy made later can share it with the
    // WAV file.
    const QString base = RecordingFiles::uniqueBase(folder, RecordingFiles::baseName(modified));
    const QString wavPath
        = folder + QLatin1Char('/') + base + AudioFormats::extension(AudioFormat::wav);
    // QFile::rename does not replace an existing file. If it fails, the partial keeps its name and
    // findPartials() can still find it.
    if (!QFile::rename(partialPath, wavPath)) {
        Log::line(QStringLiteral("❌ Could not move the interrupted recording ") + info.fileName()
            + QStringLiteral(" into place"));
        return std::nullopt;
    }
    removeCompressedPartials(folder, stemName);
    // For example 80000 bytes at 32000 bytes per second give 2.5 s; a zero byte rate gives 0 and
    // no division.
    const double seconds = byteRate > 0 ? double(dataBytes) / double(byteRate) : 0;
    Log::line(QStringLiteral("🩹 Recovered an interrupted recording: %1 (%2 s)")
                  .arg(QFileInfo(wavPath).fileName(), QString::number(seconds, 'f', 1)));
    // Both paths name the WAV file at first; recoverRecordings() changes the second one once a
    // compressed copy exists.
    return RecordingRecovery::Recovered {wavPath, wavPath, modified.toUTC(), seconds};
}
} // namespace

std::optional<QString> RecordingRecovery::recover(const QString &partialPath)
{
    if (const auto recovered = recoverOne(partialPath)) {
        return recovered->wav;
    }
    return std::nullopt;
}

QStringList RecordingRecovery::recoverAll(const QStringList &partials, AudioFormat format)
{
    QStringList wavs;
    for (const Recovered &recovered : recoverRecordings(partials, format)) {
        wavs << recovered.wav;
    }
    return wavs;
}

QList<RecordingRecovery::Recovered> RecordingRecovery::recoverRecordings(
    const QStringList &partials, AudioFormat format)
{
    QList<Recovered> recovered;
    for (const QString &partial : partials) {
        if (auto one = recoverOne(partial)) {
            recovered << *std::move(one);
        }
    }
    if (format == AudioFormat::wav) {
        return recovered;
    }
    for (Recovered &one : recovered) {
        const QString &wav = one.wav;
        const QFileInfo info(wav);
        QString error;
        QFile header(wav);
        double rate = 16000;
        if (header.open(QIODevice::ReadOnly)) {
            // The sample rate is at byte 24. recoverOne() let through only files with a full
            // header, so the offset is within the bytes read; 16000 stands in if the file does not
            // open.
            rate = qFromLittleEndian<quint32>(header.read(headerBytes).constData() + 24);
        }
        const std::optional<QString> made = format == AudioFormat::opus
            ? RecordingFiles::convertToOpus(
                wav, info.completeBaseName(), info.absolutePath(), rate, &error)
            : RecordingFiles::convertToAAC(
                wav, info.completeBaseName(), info.absolutePath(), &error);
        if (made) {
            one.file = *made;
        } else {
            // The entry stays in the result and still hands on its WAV file.
            Log::line(QStringLiteral("❌ Error during audio conversion: ") + error);
        }
    }
    return recovered;
}

QFuture<QList<RecordingRecovery::Recovered>> RecordingRecovery::recoverInBackground(
    AudioFormat format)
{
    const QStringList partials = findPartials(Paths::recordingsDir());
    if (partials.isEmpty()) {
        return QtFuture::makeReadyFuture(QList<Recovered>());
    }
    // The global pool waits for it when the app ends.
    return QtConcurrent::run([partials, format] { return recoverRecordings(partials, format); });
}
