/*
 * Keeps the note index and its full-text rows in memory and answers title searches from them.
 * loadSome() reads the documents first and the full-text rows second, because a full-text row is
 * linked to its document as it arrives. rank() then lays the joined rows out in list order, and
 * searches pick from that layout; without it documentsFor() sorts its matches itself and search()
 * gives no answer. Changes are applied only to a complete load, otherwise they make it start over.
 * The links are raw pointers into `documents`, so they are cleared before a document is erased.
 */
#include "app/notes/storage/WorkspaceSearchCache.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/SQLiteDatabase.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <bit>
#include <limits>

#include <sqlite3.h>

// Gives seconds only for a text of exactly 20 characters that parses as a date, so that sorting by
// number matches sorting by text. A longer year would break that: 10000 comes after 9999 as a
// number but before it as text. With no seconds, the sorts compare the texts instead.
std::optional<qint64> WorkspaceSearchCache::secondsOf(const QString &createdText)
{
    // Four-digit years only: there the numeric order is the text order.
    const auto date = NotesText::parseDate(createdText);
    if (!date || createdText.size() != 20) {
        return std::nullopt;
    }
    return date->toSecsSinceEpoch();
}

// Copies the text into the current block and returns a string that points into it and holds a
// reference on it. A block stays alive as long as one of its texts does, even after `block` has
// moved on to a new one.
QString WorkspaceSearchCache::TextBlocks::share(const QString &text)
{
    constexpr qsizetype blockSize = 32 * 1024;
    const qsizetype size = text.size();
    // Only texts of up to 4096 characters (32768 / 8) go into a block, so the tail left over when
    // the next one no longer fits is at most an eighth of it.
    if (size == 0 || size > blockSize / 8) {
        return text;
    }
    // The extra 1 is for the closing NUL. With 32760 characters used, a text of 7 still fits and
    // one of 8 opens a new block. clear() leaves `used` as it was, so a null block is tested first
    // and the count restarts here.
    if (block.isNull() || used + size + 1 > block.size()) {
        block = QString(blockSize, Qt::Uninitialized);
        used = 0;
    }
    // Written past the texts already shared, which never see it; each ends in a NUL, as Qt's
    // own strings do.
    char16_t *at = block.data_ptr().data() + used;
    std::copy_n(text.utf16(), size, at);
    at[size] = u'\0';
    used += size + 1;
    // Copying the data pointer takes the reference on the block. Only the start and the length are
    // then changed, so the string covers just its own characters.
    QString::DataPointer shared = block.data_ptr();
    shared.ptr = at;
    shared.size = size;
    return QString(std::move(shared));
}

// Leaves the tables filled and only marks them unusable. The idle phase makes the next loadSome()
// clear them and begin at the first row.
void WorkspaceSearchCache::invalidate()
{
    valid = false;
    ranked = false;
    phase = Phase::idle;
}

// SQLite's data_version changes when another connection commits but not for commits on this one,
// which is why the index's own changes have to come in through insertDocument() and its siblings.
// A mismatch also invalidates, so that the next loadSome() reloads.
bool WorkspaceSearchCache::isCurrent(SQLiteDatabase &db)
{
    if (!valid) {
        return false;
    }
    if (db.queryScalarInteger(QStringLiteral("PRAGMA data_version")).value_or(-1) != dataVersion) {
        invalidate();
        return false;
    }
    return true;
}

void WorkspaceSearchCache::close()
{
    invalidate();
    clear();
    terms.close();
}

void WorkspaceSearchCache::clear()
{
    rankedMetas = {};
    rankByRowid = {};
    postingStarts = {};
    postings = {};
    // These rows point into `documents`, so they go before it.
    ftsRows.clear();
    ftsRowidsByDocId.clear();
    documents.clear();
    texts.clear();
}

// One call reads one slice of one table, so even a small load takes at least two calls, and false
// means call again. The version is compared on each call, which catches a change made between two
// slices.
bool WorkspaceSearchCache::loadSome(SQLiteDatabase &db, int rows)
{
    const qint64 version
        = db.queryScalarInteger(QStringLiteral("PRAGMA data_version")).value_or(-1);
    if (valid && version == dataVersion) {
        return true;
    }
    if (valid || phase == Phase::idle || version != dataVersion) {
        // Another connection changed the file since the load began: begin again.
        invalidate();
        clear();
        terms.reset(db.handle());
        // No count and no reserving ahead: both cost a whole table's worth at once, in the
        // slice that the first search after opening waits behind. The tables grow as they fill.
        dataVersion = version;
        phase = Phase::documents;
        loadedUpTo = std::numeric_limits<qint64>::min();
    }
    if (phase == Phase::documents) {
        // A slice shorter than asked for marks the end of the table. With 500 rows and slices of
        // 200, the third call reads 100 and moves on; with 400 rows the third call reads none and
        // moves on.
        if (loadDocuments(db, rows) < rows) {
            // Every row is in: the full-text rows can now be joined as they come.
            phase = Phase::ftsRows;
            loadedUpTo = std::numeric_limits<qint64>::min();
        }
        return false;
    }
    if (loadFtsRows(db, rows) < rows) {
        phase = Phase::idle;
        valid = true;
    }
    return valid;
}

// Returns the number of rows read, not stored. Skipped rows count too, or a slice with one
// unusable row would look like the end of the table.
int WorkspaceSearchCache::loadDocuments(SQLiteDatabase &db, int rows)
{
    int read = 0;
    db.forEachRow(QStringLiteral("SELECT rowid, id, title, pinned, created_at, updated_at, "
                                 "file_path FROM documents WHERE rowid > ? ORDER BY rowid LIMIT ?"),
        {loadedUpTo, rows}, [&](sqlite3_stmt *row) {
            ++read;
            // Advanced before the checks below, so that the next slice does not begin at a skipped
            // row again.
            loadedUpTo = sqlite3_column_int64(row, 0);
            // Id, title and file path must be text; a row where one of them is not is left out.
            for (int column : {1, 2, 6}) {
                if (sqlite3_column_type(row, column) != SQLITE_TEXT) {
                    return;
                }
            }
            QString idText = SQLiteDatabase::columnText(row, 1);
            const auto id = NotesText::parseUUID(idText);
            if (!id) {
                return;
            }
            Entry entry;
            entry.meta.id = *id;
            // Noted while idText still holds its value. It lets link() match by UUID without
            // comparing the texts.
            entry.canonicalId = idText == NotesText::formatUUID(*id);
            entry.idText = std::move(idText);
            entry.meta.title = texts.share(SQLiteDatabase::columnText(row, 2));
            const int pinnedType = sqlite3_column_type(row, 3);
            // The smallest number puts NULL last in the descending order, where SQLite sorts it
            // too. A value that is neither integer nor NULL counts as 0. A stored 2 sorts above 1,
            // yet only exactly 1 shows as pinned.
            entry.pinnedValue = pinnedType == SQLITE_INTEGER ? sqlite3_column_int64(row, 3)
                : pinnedType == SQLITE_NULL                  ? std::numeric_limits<qint64>::min()
                                                             : 0;
            entry.meta.pinned = pinnedType == SQLITE_INTEGER && entry.pinnedValue == 1;
            if (sqlite3_column_type(row, 4) == SQLITE_TEXT) {
                entry.createdText = SQLiteDatabase::columnText(row, 4);
                if (const auto created = NotesText::parseDate(entry.createdText)) {
                    entry.meta.createdAt = *created;
                    entry.createdSeconds = created->toSecsSinceEpoch();
                }
            }
            if (sqlite3_column_type(row, 5) == SQLITE_TEXT) {
                // An unreadable date stays invalid here; appendRead() fills it in when results are
                // handed out.
                entry.meta.updatedAt = NotesText::parseDate(SQLiteDatabase::columnText(row, 5))
                                           .value_or(QDateTime());
            }
            entry.meta.filePath = texts.share(SQLiteDatabase::columnText(row, 6));
            // When two rows hold the same UUID, the one with the higher rowid wins.
            documents.insert_or_assign(*id, std::move(entry));
        });
    return read;
}

// Runs only after the last slice of documents, so that link() can find the document of each row at
// once. As in loadDocuments(), skipped rows are counted.
int WorkspaceSearchCache::loadFtsRows(SQLiteDatabase &db, int rows)
{
    int read = 0;
    db.forEachRow(QStringLiteral("SELECT rowid, doc_id, title FROM documents_fts WHERE rowid > ? "
                                 "ORDER BY rowid LIMIT ?"),
        {loadedUpTo, rows}, [&](sqlite3_stmt *row) {
            ++read;
            const qint64 rowid = sqlite3_column_int64(row, 0);
            loadedUpTo = rowid;
            if (sqlite3_column_type(row, 1) != SQLITE_TEXT) {
                return;
            }
            QString docId = SQLiteDatabase::columnText(row, 1);
            // A doc_id that is no UUID can never equal an id that the index lists.
            const auto id = NotesText::parseUUID(docId);
            if (!id) {
                return;
            }
            const bool canonical = docId == NotesText::formatUUID(*id);
            // The text FTS5 was given: any kind of value reads out as the text it indexed.
            const auto *title = reinterpret_cast<const char *>(sqlite3_column_text(row, 2));
            // The length is asked for after the text: reading a value as text may convert it, and
            // sqlite3_column_bytes() then counts the converted bytes.
            FtsRow fts {*id, std::move(docId), canonical, nullptr, -1,
                terms.add(title, sqlite3_column_bytes(row, 2))};
            link(fts);
            ftsRows.insert(rowid, std::move(fts));
            ftsRowidsByDocId.insert(*id, rowid);
        });
    return read;
}

// Looks the document up by UUID, then accepts it only if the stored id texts are equal too, so two
// spellings of one UUID stay unjoined. The canonical flags are tried first to spare the string
// comparison.
void WorkspaceSearchCache::link(FtsRow &row)
{
    row.entry = nullptr;
    const auto entry = documents.find(row.id);
    // The join compares the texts; equal UUIDs in canonical text are equal texts.
    if (entry != documents.end()
        && ((row.canonical && entry->second.canonicalId) || entry->second.idText == row.docId)) {
        row.entry = &entry->second;
    }
}

// Call it after the document with this id has been stored or replaced: a row without a match may
// gain one, and another may lose its own because the id text differs.
void WorkspaceSearchCache::relink(const QUuid &id)
{
    for (qint64 rowid : ftsRowidsByDocId.values(id)) {
        const auto row = ftsRows.find(rowid);
        if (row != ftsRows.end()) {
            link(*row);
        }
    }
}

// Builds what a ranked search reads, in steps that depend on each other: sort the joined rows,
// give each its place, then group the places by term. Rows without a document keep rank -1 and get
// no place. `ranked` is set last, when the tables agree with each other.
void WorkspaceSearchCache::rank()
{
    // The keys side by side, so that the sort reads the entries only for undated rows.
    struct Ranked
    {
        qint64 pinned;
        qint64 created;
        bool dated;
        qint64 rowid;
        FtsRow *row;
    };
    std::vector<Ranked> rows;
    rows.reserve(size_t(ftsRows.size()));
    for (auto it = ftsRows.begin(); it != ftsRows.end(); ++it) {
        it->rank = -1;
        if (const Entry *entry = it->entry) {
            rows.push_back(Ranked {entry->pinnedValue, entry->createdSeconds.value_or(0),
                entry->createdSeconds.has_value(), it.key(), &*it});
        }
    }
    // The order a search sorts its matches into: dates compare as their text does, and ties
    // keep the full-text rows' order.
    std::sort(rows.begin(), rows.end(), [](const Ranked &a, const Ranked &b) {
        if (a.pinned != b.pinned) {
            return a.pinned > b.pinned;
        }
        // Numbers decide only when both rows have them; one row without seconds sends the pair to
        // the stored texts.
        if (a.dated && b.dated) {
            if (a.created != b.created) {
                return a.created > b.created;
            }
        } else if (a.row->entry->createdText != b.row->entry->createdText) {
            return a.row->entry->createdText > b.row->entry->createdText;
        }
        return a.rowid < b.rowid;
    });
    // Places left from an earlier ranking would make updateDocument() write over the copies of
    // other notes.
    for (auto &[id, entry] : documents) {
        entry.ranks.clear();
    }
    // Starting at 0, the minimum ends below 0 exactly when some rowid is negative.
    qint64 minRowid = 0;
    qint64 maxRowid = 0;
    for (const Ranked &row : rows) {
        minRowid = std::min(minRowid, row.rowid);
        maxRowid = std::max(maxRowid, row.rowid);
    }
    rankByRowid.clear();
    // The table is built only for non-negative, fairly dense rowids. With 1000 joined rows the
    // largest may be 5023 (below 4 * 1000 + 1024); beyond that the table stays empty and
    // rankedDocumentsFor() looks each row up in the hash.
    if (minRowid >= 0 && maxRowid < 4 * qint64(rows.size()) + 1024) {
        rankByRowid.assign(size_t(maxRowid) + 1, -1);
    }
    rankedMetas.clear();
    rankedMetas.reserve(rows.size());
    for (const Ranked &row : rows) {
        // The place is the index that the copy pushed below will get, so it is taken before
        // push_back().
        const int rank = int(rankedMetas.size());
        Entry &entry = *row.row->entry;
        entry.ranks.append(rank);
        row.row->rank = rank;
        if (!rankByRowid.empty()) {
            rankByRowid[size_t(row.rowid)] = rank;
        }
        rankedMetas.push_back(entry.meta);
    }
    // Each term's rows in list order: counted, then laid out side by side.
    terms.sort();
    // One slot more than there are terms. Each count goes into the slot after its term, so the
    // running sum turns counts into start positions: counts of 2, 0 and 3 become 0, 2, 2, 5, and
    // the last value is the total.
    postingStarts.assign(size_t(terms.count()) + 1, 0);
    for (const Ranked &row : rows) {
        for (quint32 term : row.row->terms) {
            ++postingStarts[term + 1];
        }
    }
    for (size_t term = 1; term < postingStarts.size(); ++term) {
        postingStarts[term] += postingStarts[term - 1];
    }
    postings.resize(postingStarts.back());
    // The next free position of each term, in a copy, because postingsOf() needs the starts
    // unchanged.
    std::vector<quint32> filled(postingStarts.begin(), postingStarts.end() - 1);
    // Walking the rows by rank leaves the places of each term ascending, which search() relies on
    // when it returns one term's rows directly.
    for (const Ranked &row : rows) {
        for (quint32 term : row.row->terms) {
            postings[filled[term]++] = quint32(row.row->rank);
        }
    }
    ranked = true;
}

// The term must have been counted by the last rank(). The span points into `postings`, so it must
// not be kept across another rank() or clear().
std::span<const quint32> WorkspaceSearchCache::postingsOf(quint32 term) const
{
    return std::span<const quint32>(postings).subspan(
        postingStarts[term], postingStarts[term + 1] - postingStarts[term]);
}

QList<DocumentMeta> WorkspaceSearchCache::documentsFor(const QList<qint64> &ftsRowids) const
{
    return ranked ? rankedDocumentsFor(ftsRowids) : sortedDocumentsFor(ftsRowids);
}

namespace {
// An unreadable stored date reads as the time of reading.
void appendRead(QList<DocumentMeta> &result, const DocumentMeta &meta, const QDateTime &now)
{
    result.append(meta);
    if (!meta.createdAt.isValid()) {
        result.last().createdAt = now;
    }
    if (!meta.updatedAt.isValid()) {
        result.last().updatedAt = now;
    }
}

// Places in list order, one bit each: matches marked in any order come out in order.
class RankMarks
{
public:
    // Rounded up to whole words: 130 places take 3. Rank 70 is then bit 6 of word 1.
    explicit RankMarks(size_t places) : words((places + 63) / 64) { }
    void mark(quint32 rank) { words[rank / 64] |= quint64(1) << (rank % 64); }
    void mark(std::span<const quint32> ranks)
    {
        for (quint32 rank : ranks) {
            mark(rank);
        }
    }
    // Both sets must have been made for the same number of places, as the words are paired by
    // index.
    void keepOnly(const RankMarks &other)
    {
        for (size_t i = 0; i < words.size(); ++i) {
            words[i] &= other.words[i];
        }
    }
    std::vector<quint32> ranks() const
    {
        size_t count = 0;
        for (quint64 bits : words) {
            count += size_t(std::popcount(bits));
        }
        std::vector<quint32> out;
        out.reserve(count);
        for (size_t word = 0; word < words.size(); ++word) {
            // Each turn clears the lowest set bit, so the ranks come out ascending: binary 10100
            // gives 2, then 4.
            for (quint64 bits = words[word]; bits; bits &= bits - 1) {
                out.push_back(quint32(word * 64 + size_t(std::countr_zero(bits))));
            }
        }
        return out;
    }

private:
    std::vector<quint64> words;
};
} // namespace

// Sets one bit per matching row, so the rowids may come in any order and a repeated one counts
// once. Unknown rowids and rows without a document (rank -1) are passed over.
QList<DocumentMeta> WorkspaceSearchCache::rankedDocumentsFor(const QList<qint64> &ftsRowids) const
{
    RankMarks marks(rankedMetas.size());
    const auto mark = [&](int rank) {
        if (rank >= 0) {
            marks.mark(quint32(rank));
        }
    };
    if (!rankByRowid.empty()) {
        const auto size = qint64(rankByRowid.size());
        for (qint64 rowid : ftsRowids) {
            if (rowid >= 0 && rowid < size) {
                mark(rankByRowid[size_t(rowid)]);
            }
        }
    } else {
        for (qint64 rowid : ftsRowids) {
            const auto fts = ftsRows.constFind(rowid);
            if (fts != ftsRows.constEnd()) {
                mark(fts->rank);
            }
        }
    }
    return rankedDocuments(marks.ranks());
}

// An empty list says that no title matches, while no value says that the caller has to ask FTS5.
std::optional<QList<DocumentMeta>> WorkspaceSearchCache::search(const QStringList &words) const
{
    if (!ranked || !terms.usable() || words.isEmpty()) {
        return std::nullopt;
    }
    // Every word first: one that only FTS5 can read sends the whole query there.
    std::vector<QByteArray> wordTerms;
    wordTerms.reserve(size_t(words.size()));
    for (qsizetype i = 0; i < words.size(); ++i) {
        auto term = terms.queryTerm(words[i], i == words.size() - 1);
        if (!term) {
            return std::nullopt;
        }
        wordTerms.push_back(std::move(*term));
    }
    std::vector<quint32> found;
    std::optional<RankMarks> matches;
    for (size_t i = 0; i < wordTerms.size(); ++i) {
        const bool last = i + 1 == wordTerms.size();
        found.clear();
        terms.find(wordTerms[i], last, found);
        // Each word has to match, so one without any term settles the whole query.
        if (found.empty()) {
            return QList<DocumentMeta>();
        }
        if (wordTerms.size() == 1 && found.size() == 1) {
            // One word of one term, the common case: its rows are already in order.
            return rankedDocuments(postingsOf(found.front()));
        }
        // A title can hold several of the terms that one prefix finds, such as `note` and `notes`
        // for `no`; the bits count it once and restore the list order across terms.
        RankMarks rows(rankedMetas.size());
        for (quint32 term : found) {
            rows.mark(postingsOf(term));
        }
        // The first word gives the starting set and each later one narrows it: places 1, 3, 5 and
        // then 3, 5, 8 leave 3 and 5.
        if (matches) {
            matches->keepOnly(rows);
        } else {
            matches = std::move(rows);
        }
    }
    return rankedDocuments(matches->ranks());
}

// Returns the documents in the order of the given ranks, which must all be below
// rankedMetas.size(). The clock is read once, so that all undated notes of one result get the same
// time.
QList<DocumentMeta> WorkspaceSearchCache::rankedDocuments(std::span<const quint32> ranks) const
{
    // The loaded titles and paths share a few headers, which stay in the processor's cache; what
    // waits on memory is each match's own row, so it is fetched a few matches ahead.
    constexpr size_t ahead = 8;
    QList<DocumentMeta> result;
    result.reserve(qsizetype(ranks.size()));
    const QDateTime now = Clock::shared().now();
    for (size_t i = 0; i < ranks.size(); ++i) {
        if (i + ahead < ranks.size()) {
            // Both ends are fetched, because a row may lie across more than one cache line.
            const auto *next = reinterpret_cast<const char *>(&rankedMetas[ranks[i + ahead]]);
            __builtin_prefetch(next);
            __builtin_prefetch(next + sizeof(DocumentMeta) - 1);
        }
        appendRead(result, rankedMetas[ranks[i]], now);
    }
    return result;
}

// Used while there is no ranking. Ties keep the order of ftsRowids, whereas rank() settles them by
// rowid, so the two agree when the rowids come in ascending order.
QList<DocumentMeta> WorkspaceSearchCache::sortedDocumentsFor(const QList<qint64> &ftsRowids) const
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
    // A single undated match switches the whole sort to the texts, so that one rule orders all
    // pairs.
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
        appendRead(result, match.entry->meta, now);
    }
    return result;
}

// An entry with the same id is replaced inside its existing node, so pointers to it stay valid.
// relink() then checks them against the new id text and joins rows that were waiting for this
// document.
void WorkspaceSearchCache::insertDocument(const DocumentMeta &meta)
{
    if (!valid) {
        // The slices read so far may predate this change.
        invalidate();
        return;
    }
    ranked = false;
    const QString createdText = NotesText::formatDate(meta.createdAt);
    Entry entry {
        meta, 0, NotesText::formatUUID(meta.id), true, createdText, secondsOf(createdText)};
    documents.insert_or_assign(meta.id, std::move(entry));
    relink(meta.id);
}

// Title and update time do not affect the order, so while ranked the copies in rankedMetas are
// changed in place. The pinned flag can move rows and drops the ranking instead. An unknown id is
// ignored.
void WorkspaceSearchCache::updateDocument(const QUuid &id, const std::optional<QString> &title,
    const std::optional<bool> &pinned, const QDateTime &updatedAt)
{
    if (!valid) {
        // The slices read so far may predate this change.
        invalidate();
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
        ranked = false;
        entry.pinnedValue = *pinned ? 1 : 0;
        entry.meta.pinned = *pinned;
    }
    entry.meta.updatedAt = updatedAt;
    if (ranked) {
        for (int rank : entry.ranks) {
            rankedMetas[size_t(rank)] = entry.meta;
        }
    }
}

// The full-text rows stay, without a document, until replaceFtsRows() removes them. Their links
// are cleared first, since erase() destroys the entry they point to.
void WorkspaceSearchCache::removeDocument(const QUuid &id)
{
    if (!valid) {
        // The slices read so far may predate this change.
        invalidate();
        return;
    }
    ranked = false;
    for (qint64 rowid : ftsRowidsByDocId.values(id)) {
        const auto row = ftsRows.find(rowid);
        if (row != ftsRows.end()) {
            row->entry = nullptr;
        }
    }
    documents.erase(id);
}

// Without newRowid the old rows are only removed. They are found through ftsRowidsByDocId, so its
// entries for this note are dropped after the rows themselves.
void WorkspaceSearchCache::replaceFtsRows(
    const QUuid &docId, std::optional<qint64> newRowid, const QString &title)
{
    if (!valid) {
        // The slices read so far may predate this change.
        invalidate();
        return;
    }
    ranked = false;
    for (qint64 rowid : ftsRowidsByDocId.values(docId)) {
        ftsRows.remove(rowid);
    }
    ftsRowidsByDocId.remove(docId);
    if (newRowid) {
        // As bound: the same UTF-8 that FTS5 tokenized.
        const QByteArray utf8 = title.toUtf8();
        // Rank -1 until the next rank() gives the row its place.
        FtsRow row {docId, NotesText::formatUUID(docId), true, nullptr, -1,
            terms.add(utf8.constData(), utf8.size())};
        link(row);
        ftsRows.insert(*newRowid, std::move(row));
        ftsRowidsByDocId.insert(docId, *newRowid);
    }
}
