#pragma once

#include <QByteArray>
#include <QString>

// Reading the files the program keeps for itself (settings, usage table, data files): only a
// regular file (a link to one is followed), only up to a size cap, so a file replaced by a
// device, a pipe or something huge cannot hold up or exhaust the start.
namespace StoredFile {

constexpr qint64 mebibyte = 1024 * 1024;
// The settings file holds the transcript history and the shortcut and snippet lists too.
constexpr qint64 settingsCap = 16 * mebibyte;
constexpr qint64 usageTableCap = 4 * mebibyte;
// The bundled emoji table is about 0.5 MiB.
constexpr qint64 dataFileCap = 8 * mebibyte;

struct Contents
{
    enum class Status {
        Read,
        Missing,
        // Not a regular file, or over the cap: a caller keeps it aside as it would a file it
        // cannot parse.
        Refused,
        // Exists but cannot be opened or read (permissions, I/O error, a folder): left where
        // it is.
        Unreadable,
    };
    Status status = Status::Missing;
    QByteArray bytes;
    // Why, for Refused and Unreadable; a phrase for a log line.
    QString reason;

    bool ok() const { return status == Status::Read; }
};

// Also reads Qt resources (":/…"), which are regular by construction.
Contents read(const QString &path, qint64 cap);

} // namespace StoredFile
