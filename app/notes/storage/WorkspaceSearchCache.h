#pragma once

#include "app/notes/storage/DocumentMeta.h"
#include "app/notes/storage/TitleTerms.h"

#include <QHash>
#include <QMultiHash>
#include <QVarLengthArray>

#include <optional>
#include <span>
#include <unordered_map>

class SQLiteDatabase;

// The index rows and the full-text table's row ids kept in memory, so that a title search reads
// only the matching row ids from FTS5 instead of looking every match up twice on disk. It loads
// in slices between the queue's other work, so a search never waits for all of it. Changes that
// the index makes are applied here after they commit (one during a load starts the load over);
// changes by any other connection (PRAGMA data_version) reload it. Once ranked, it also finds the
// matches of most queries itself, from the titles' terms. Used only on the index's queue.
class WorkspaceSearchCache
{
public:
    void invalidate();
    // Drops everything; before the connection closes.
    void close();
    // Loaded, and no other connection changed the file since.
    bool isCurrent(SQLiteDatabase &db);
    // Loads up to about `rows` more rows; true once the whole cache is loaded.
    bool loadSome(SQLiteDatabase &db, int rows);

    // The documents whose full-text rows matched, ordered as the index lists them.
    QList<DocumentMeta> documentsFor(const QList<qint64> &ftsRowids) const;
    // What the full-text query of these words (each must occur in the title, the last as a
    // prefix) finds, in the same order, without asking FTS5. None while unranked, or when the
    // tokenizer makes no single term of a word: then only FTS5 can tell.
    std::optional<QList<DocumentMeta>> search(const QStringList &words) const;

    // Every joined full-text row ranked once in list order, so that a search marks its matches
    // instead of sorting them. Any change that can move a row drops the ranking until rebuilt.
    bool needsRanking() const { return valid && !ranked; }
    void rank();

    void insertDocument(const DocumentMeta &meta);
    void updateDocument(const QUuid &id, const std::optional<QString> &title,
        const std::optional<bool> &pinned, const QDateTime &updatedAt);
    void removeDocument(const QUuid &id);
    // The full-text rows of a note were deleted and, with a rowid, one new row of that title
    // inserted.
    void replaceFtsRows(
        const QUuid &docId, std::optional<qint64> newRowid, const QString &title = {});

private:
    struct Entry
    {
        DocumentMeta meta;
        // As stored, for the order: pinned DESC, then created_at text DESC.
        qint64 pinnedValue = 0;
        QString idText;
        bool canonicalId = true;
        QString createdText;
        // The same order as the text when it is a well-formed date, and much cheaper to compare.
        std::optional<qint64> createdSeconds;
        // Its places in `rankedMetas`, while `ranked` (one per full-text row it joins).
        QVarLengthArray<int, 1> ranks {};
    };
    // A full-text row and the index row it joins (none when no row has that id text).
    struct FtsRow
    {
        QUuid id;
        QString docId;
        // docId is the canonical text of id, so equal ids mean equal texts.
        bool canonical = true;
        Entry *entry = nullptr;
        // Place in `rankedMetas`, while `ranked`.
        int rank = -1;
        TitleTerms::Ids terms;
    };
    struct UuidHash
    {
        size_t operator()(const QUuid &id) const { return qHash(id); }
    };

    // Texts laid side by side in large shared blocks. A copy of one takes a reference on its
    // block's header, which thousands of texts share and so stays in the processor's cache,
    // instead of on a header of its own elsewhere in the heap: copying a search's results no
    // longer waits on memory twice per result.
    class TextBlocks
    {
    public:
        QString share(const QString &text);
        void clear() { block = {}; }

    private:
        QString block;
        qsizetype used = 0;
    };

    enum class Phase { idle, documents, ftsRows };

    static std::optional<qint64> secondsOf(const QString &createdText);
    void clear();
    int loadDocuments(SQLiteDatabase &db, int rows);
    int loadFtsRows(SQLiteDatabase &db, int rows);
    void link(FtsRow &row);
    void relink(const QUuid &id);
    QList<DocumentMeta> rankedDocumentsFor(const QList<qint64> &ftsRowids) const;
    QList<DocumentMeta> sortedDocumentsFor(const QList<qint64> &ftsRowids) const;
    QList<DocumentMeta> rankedDocuments(std::span<const quint32> ranks) const;
    std::span<const quint32> postingsOf(quint32 term) const;

    bool valid = false;
    qint64 dataVersion = -1;
    Phase phase = Phase::idle;
    // The last rowid read of the table being loaded.
    qint64 loadedUpTo = 0;
    // Node-based, so the entries that full-text rows point at stay where they are.
    std::unordered_map<QUuid, Entry, UuidHash> documents;
    TextBlocks texts;
    QHash<qint64, FtsRow> ftsRows;
    QMultiHash<QUuid, qint64> ftsRowidsByDocId;
    bool ranked = false;
    // The joined rows' documents in list order, side by side, so that copying a search's
    // matches reads memory in order instead of chasing one node per match.
    std::vector<DocumentMeta> rankedMetas;
    // Place in `rankedMetas` by full-text rowid, while `ranked` and the rowids are dense enough
    // for a table (otherwise the rows' own `rank`).
    std::vector<int> rankByRowid;
    TitleTerms terms;
    // While `ranked`: the places in `rankedMetas` of the rows holding each term, in order, at
    // postings[postingStarts[term]] up to postings[postingStarts[term + 1]].
    std::vector<quint32> postingStarts;
    std::vector<quint32> postings;
};
