#pragma once

#include <QHash>
#include <QString>

// One usage record of the application index: how often an entry was chosen (at least 1).
struct AppMetadata
{
    qint64 count = 1;

    friend bool operator==(const AppMetadata &, const AppMetadata &) = default;
};

using AppMetadataTable = QHash<QString, AppMetadata>;

// The usage file "app_metadata.json": one JSON object from identifier to {"count": integer}.
namespace AppMetadataFile {
// A missing or unreadable file gives an empty table. A file that is no JSON object is moved
// aside to "<name>.corrupt" (kept for inspection, logged) and gives an empty table. A member
// whose value is not an object with an integer "count" of at least 1 is skipped and the others
// are kept.
AppMetadataTable load(const QString &path);
// Written whole and atomically (a crash mid-write leaves the previous file). Returns false on
// failure.
bool save(const QString &path, const AppMetadataTable &table);
// Every count becomes max(1, floor(count × 0.9667)).
void decay(AppMetadataTable &table);
} // namespace AppMetadataFile
