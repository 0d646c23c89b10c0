#pragma once

#include <QHash>
#include <QString>

// One usage record of the application index: how often an entry was chosen (at least 1), and
// when last (ms since the epoch; 0 when not known).
struct AppMetadata
{
    qint64 count = 1;
    qint64 lastUsedMs = 0;

    friend bool operator==(const AppMetadata &, const AppMetadata &) = default;
};

using AppMetadataTable = QHash<QString, AppMetadata>;

// The usage file "app_metadata.json": one JSON object from identifier to {"count": integer,
// "lastUsed": integer}; "lastUsed" is absent in files of older versions and for entries never
// chosen since.
namespace AppMetadataFile {
// What the file keeps: the entries chosen last (a table grows by every snippet and shortcut
// ever made, and writing it whole at each save must stay quick).
constexpr int maxEntries = 5000;

// A missing or unreadable file gives an empty table. A file that is no JSON object is moved
// aside to "<name>.corrupt" (kept for inspection, logged) and gives an empty table. A member
// whose value is not an object with an integer "count" of at least 1 is skipped and the others
// are kept. A file that is not a regular one, or is over 4 MiB, is kept aside unread.
AppMetadataTable load(const QString &path);
// Written whole and atomically (a crash mid-write leaves the previous file), private to the
// user, at most maxEntries of the table, newest first. Returns false on failure.
bool save(const QString &path, const AppMetadataTable &table);
// Every count becomes max(1, floor(count × 0.9667)).
void decay(AppMetadataTable &table);
} // namespace AppMetadataFile
