#pragma once

#include "app/audio/AudioFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

class RecordingStreamWriter;

// The recording files in Documents/Recordings: the WAV file of every recording and its Ogg
// Opus or M4A copy.
namespace RecordingFiles {
// The 44-byte header of a WAV stream of open length: both size fields hold FF FF FF FF.
QByteArray createWAVHeader(quint16 channels, quint16 bitsPerSample, double sampleRate);
// The header with the real RIFF and data sizes for that many data bytes.
QByteArray withSizes(QByteArray header, qint64 dataBytes);
// 2025-03-04T09-15-27Z
QString baseName(const QDateTime &time);
// base, or base-2, base-3, … : the first whose files of every format are all free in folder.
QString uniqueBase(const QString &folder, const QString &base);

// Writes header (with real sizes) and samples in one step; an existing file is replaced only
// once the new one is complete.
bool writeWAV(
    const QString &path, const QByteArray &header, const QByteArray &samples, QString *error);

std::optional<QString> convertToOpus(const QString &wavPath, const QString &base,
    const QString &folder, double targetRate, QString *error);
std::optional<QString> convertToAAC(
    const QString &wavPath, const QString &base, const QString &folder, QString *error);

struct SavedRecording
{
    QString folder;
    QString wavPath;
    // The file to hand on: the compressed copy, or the WAV file for the WAV format; empty when
    // the save failed.
    QString result;
    // Why it failed, in the system's words: the WAV file could not be written (wavPath empty)
    // or only its compressed copy failed (wavPath kept).
    QString error;
};

// Saves a recording: the WAV file, then its compressed copy in format. The files a stream
// writer already wrote while recording are finished and moved into place; what it could not
// write (or wrote in another format) is written from the samples and converted from the WAV.
SavedRecording saveRecording(const QByteArray &header, const QByteArray &samples,
    AudioFormat format, double targetRate, RecordingStreamWriter *stream = nullptr);
} // namespace RecordingFiles
