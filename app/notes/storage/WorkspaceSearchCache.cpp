#include "app/notes/storage/WorkspaceSearchCache.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/SQLiteDatabase.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <limits>

#include <sqlite3.h>

std::optional<qint64> WorkspaceSearchCache::secondsOf(const QString &createdText)
{
    // Four-digit years only: there the numeric order is the text order.
    const auto date = NotesText::parseDate(createdText);
    if (!date || createdText.size() != 20) {
        return std::nullopt;
    }
    return date->toSecsSinceEpoch();
}

void WorkspaceSearchCache::refresh(SQLiteDatabase &db)
{
    const qint64 version
        = db.queryScalarInteger(QStringLiteral("PRAGMA data_version")).value_or(-1);
    if (!valid || version != dataVersion) {
        load(db);
        dataVersion = version;
        valid = true;
    }
}

void WorkspaceSearchCache::load(SQLiteDatabase &db)
{
    ftsRows.clear();
    ftsRowidsByDocId.clear();
    documents.clear();
    const qint64 count
        = db.queryScalarInteger(QStringLiteral("SELECT COUNT(*) FROM documents")).value_or(0);
    documents.reserve(size_t(count));
    ftsRows.reserve(count);
    ftsRowidsByDocId.reserve(count);
    db.forEachRow(QStringLiteral("SELECT id, title, pinned, created_at, updated_at, file_path FROM "
                                 "documents"),
        {}, [&](sqlite3_stmt *row) {
            for (int column : {0, 1, 5}) {
                if (sqlite3_column_type(row, column) != SQLITE_TEXT) {
                    return;
                }
            }
            QString idText = SQLiteDatabase::columnText(row, 0);
            const auto id = NotesText::parseUUID(idText);
            if (!id) {
                return;
            }
            Entry entry;
            entry.meta.id = *id;
            entry.canonicalId = idText == NotesText::formatUUID(*id);
            entry.idText = std::move(idText);
            entry.meta.title = SQLiteDatabase::columnText(row, 1);
            const int pinnedType = sqlite3_column_type(row, 2);
            entry.pinnedValue = pinnedType == SQLITE_INTEGER ? sqlite3_column_int64(row, 2)
                : pinnedType == SQLITE_NULL                  ? std::numeric_limits<qint64>::min()
                                                             : 0;
            entry.meta.pinned = pinnedType == SQLITE_INTEGER && entry.pinnedValue == 1;
            if (sqlite3_column_type(row, 3) == SQLITE_TEXT) {
                entry.createdText = SQLiteDatabase::columnText(row, 3);
                if (const auto created = NotesText::parseDate(entry.createdText)) {
                    entry.meta.createdAt = *created;
                    entry.createdSeconds = created->toSecsSinceEpoch();
                }
            }
            if (sqlite3_column_type(row, 4) == SQLITE_TEXT) {
                entry.meta.updatedAt = NotesText::parseDate(SQLiteDatabase::columnText(row, 4))
                                           .value_or(QDateTime());
            }
            entry.meta.filePath = SQLiteDatabase::columnText(row, 5);
            documents.insert_or_assign(*id, std::move(entry));
        });
    db.forEachRow(
        QStringLiteral("SELECT rowid, doc_id FROM documents_fts"), {}, [&](sqlite3_stmt *row) {
            if (sqlite3_column_type(row, 1) != SQLITE_TEXT) {
                return;
            }
            QString docId = SQLiteDatabase::columnText(row, 1);
            // A doc_id that is no UUID can never equal an id that the index lists.
            const auto id = NotesText::parseUUID(docId);
            if (!id) {
                return;
            }
            const qint64 rowid = sqlite3_column_int64(row, 0);
            const bool canonical = docId == NotesText::formatUUID(*id);
            FtsRow fts {*id, std::move(docId), canonical, nullptr};
            link(fts);
            ftsRows.insert(rowid, std::move(fts));
            ftsRowidsByDocId.insert(*id, rowid);
        });
}

void WorkspaceSearchCache::link(FtsRow &row) const
{
    row.entry = nullptr;
    const auto entry = documents.find(row.id);
    // The join compares the texts; equal UUIDs in canonical text are equal texts.
    if (entry != documents.end()
        && ((row.canonical && entry->second.canonicalId) || entry->second.idText == row.docId)) {
        row.entry = &entry->second;
    }
}

void WorkspaceSearchCache::relink(const QUuid &id)
{
    for (qint64 rowid : ftsRowidsByDocId.values(id)) {
        const auto row = ftsRows.find(rowid);
        if (row != ftsRows.end()) {
            link(*row);
        }
    }
}

QList<DocumentMeta> WorkspaceSearchCache::documentsFor(const QList<qint64> &ftsRowids) const
{
    struct Match
    {
        qint64 pinned;
        qint64 created;
        const Entry *entry;
    };
    std::vector<Match> matches;
    matches.reserve(size_t(ftsRowids.size()));
    bool allDated = true;
    for (qint64 rowid : ftsRowids) {
        const auto fts = ftsRows.constFind(rowid);
        if (fts == ftsRows.constEnd() || !fts->entry) {
            continue;
        }
        const Entry *entry = fts->entry;
        allDated = allDated && entry->createdSeconds.has_value();
        matches.push_back(Match {entry->pinnedValue, entry->createdSeconds.value_or(0), entry});
    }
    if (allDated) {
        std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
            return a.pinned != b.pinned ? a.pinned > b.pinned : a.created > b.created;
        });
    } else {
        std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
            if (a.pinned != b.pinned) {
                return a.pinned > b.pinned;
            }
            return a.entry->createdText > b.entry->createdText;
        });
    }
    QList<DocumentMeta> result;
    result.reserve(qsizetype(matches.size()));
    const QDateTime now = Clock::shared().now();
    for (const Match &match : matches) {
        result.append(match.entry->meta);
        // An unreadable stored date reads as the time of reading.
        if (!result.last().createdAt.isValid()) {
            result.last().createdAt = now;
        }
        if (!result.last().updatedAt.isValid()) {
            result.last().updatedAt = now;
        }
    }
    return result;
}

void WorkspaceSearchCache::insertDocument(const DocumentMeta &meta)
{
    if (!valid) {
        return;
    }
    const QString createdText = NotesText::formatDate(meta.createdAt);
    Entry entry {
        meta, 0, NotesText::formatUUID(meta.id), true, createdText, secondsOf(createdText)};
    documents.insert_or_assign(meta.id, std::move(entry));
    relink(meta.id);
}

void WorkspaceSearchCache::updateDocument(const QUuid &id, const std::optional<QString> &title,
    const std::optional<bool> &pinned, const QDateTime &updatedAt)
{
    if (!valid) {
        return;
    }
    const auto found = documents.find(id);
    if (found == documents.end()) {
        return;
    }
    Entry &entry = found->second;
    if (title) {
        entry.meta.title = *title;
    }
    if (pinned) {
        entry.pinnedValue = *pinned ? 1 : 0;
        entry.meta.pinned = *pinned;
    }
    entry.meta.updatedAt = updatedAt;
}

void WorkspaceSearchCache::removeDocument(const QUuid &id)
{
    if (!valid) {
        return;
    }
    for (qint64 rowid : ftsRowidsByDocId.values(id)) {
        const auto row = ftsRows.find(rowid);
        if (row != ftsRows.end()) {
            row->entry = nullptr;
        }
    }
    documents.erase(id);
}

void WorkspaceSearchCache::replaceFtsRows(const QUuid &docId, std::optional<qint64> newRowid)
{
    if (!valid) {
        return;
    }
    for (qint64 rowid : ftsRowidsByDocId.values(docId)) {
        ftsRows.remove(rowid);
    }
    ftsRowidsByDocId.remove(docId);
    if (newRowid) {
        FtsRow row {docId, NotesText::formatUUID(docId), true, nullptr};
        link(row);
        ftsRows.insert(*newRowid, std::move(row));
        ftsRowidsByDocId.insert(docId, *newRowid);
    }
}
