#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// The workspace index's entry of one note.
struct DocumentMeta
{
    QUuid id;
    QString title;
    bool pinned = false;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Absolute path of the note's SQLite file.
    QString filePath;

    bool operator==(const DocumentMeta &other) const = default;
};
