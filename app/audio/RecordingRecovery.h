#pragma once

#include "app/audio/AudioFormat.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a recording cut short by a crash, a kill or a power loss leaves in the recordings
// folder: its WAV file under a hidden partial name with open sizes, and the compressed copy it
// was streaming. Recovery turns the WAV into a normal recording file; the compressed copy, cut
// off mid-stream, is made again from it.
namespace RecordingRecovery {
struct Recovered
{
    QString wav;
    // The file to hand on: the compressed copy, or the WAV file when there is none.
    QString file;
    // When the recording ended: its partial's last write.
    QDateTime recordedAt;
    double seconds = 0;
};

// The partial WAV files in folder now: taken before this run's first recording adds its own.
QStringList findPartials(const QString &folder);

// Gives the partial its real sizes (a cut last sample frame dropped) and the usual name from
// its modification time, and removes its compressed partial. A partial too short to hold a
// header is removed. The recovered WAV file, or none.
std::optional<QString> recover(const QString &partialPath);

// recover() for each partial, then, unless format is WAV, the compressed copy of each.
QList<Recovered> recoverRecordings(const QStringList &partials, AudioFormat format);
// The recovered WAV files of recoverRecordings().
QStringList recoverAll(const QStringList &partials, AudioFormat format);

// findPartials() on the recordings folder now, the rest on a worker thread.
QFuture<QList<Recovered>> recoverInBackground(AudioFormat format);
} // namespace RecordingRecovery
