/*
 * Keeps an in-memory dictionary of title terms, cut by FTS5's own tokenizer. reset() takes the
 * tokenizer, add() gives each new term an id, and sort() must run after adding and before a prefix
 * find(). A term's id is its index in terms, which the hash and the sorted list both refer to, so
 * terms are only appended until close() clears all three. queryTerm() sends query words through
 * the same tokenizer, so both sides fold alike.
 */
#include "app/notes/storage/TitleTerms.h"

#include <algorithm>
#include <limits>

#include <sqlite3.h>

namespace {
// FTS5 cuts longer terms short, on both sides; this class never has to know how.
constexpr int longestTerm = 32767;

// FTS5 hands out its API by writing to the bound pointer while the statement steps. Without FTS5
// the prepare fails and the result stays null.
fts5_api *fullTextApi(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

std::optional<QString> tableSql(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    std::optional<QString> sql;
    if (sqlite3_prepare_v2(db,
            "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'documents_fts'", -1,
            &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW
        && sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
        // The text first, then its length, as SQLite asks.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        sql = QString::fromUtf8(text, sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    return sql;
}
} // namespace

TitleTerms::TitleTerms() = default;

TitleTerms::~TitleTerms()
{
    close();
}

void TitleTerms::close()
{
    // The instance goes first, because the function that deletes it is in api.
    if (instance) {
        api->xDelete(instance);
        instance = nullptr;
    }
    api.reset();
    lost = false;
    terms = {};
    idsByTerm = {};
    sorted = {};
}

void TitleTerms::reset(sqlite3 *db)
{
    close();
    // As SQLite keeps the index's statement, with or without IF NOT EXISTS.
    if (tableSql(db)
        != QLatin1String("CREATE VIRTUAL TABLE documents_fts USING fts5(doc_id, title)")) {
        // A missing table compares unequal as well. Leaving without a tokenizer keeps usable()
        // false.
        return;
    }
    fts5_api *module = fullTextApi(db);
    if (!module || module->iVersion < 2) {
        return;
    }
    auto found = std::make_unique<fts5_tokenizer>();
    void *context = nullptr;
    // The table names no tokenizer, so FTS5 uses unicode61 with no arguments.
    if (module->xFindTokenizer(module, "unicode61", &context, found.get()) != SQLITE_OK) {
        return;
    }
    if (found->xCreate(context, nullptr, 0, &instance) != SQLITE_OK) {
        // A failed create may leave any value here, and close() would try to delete it.
        instance = nullptr;
        return;
    }
    // Stored only after success, so api and instance are either both set or both empty.
    api = std::move(found);
}

// Runs the tokenizer and passes each token to onToken, whose address travels as the C callback's
// context. Token bytes last only for that callback, so they must be copied to be kept. Empty text
// succeeds with no tokens; text too long for the tokenizer's int length fails.
template<class OnToken>
bool TitleTerms::tokenize(const char *utf8, qsizetype bytes, int flags, OnToken &&onToken) const
{
    using Callback = std::remove_reference_t<OnToken>;
    if (!instance || bytes > std::numeric_limits<int>::max()) {
        return false;
    }
    if (bytes <= 0) {
        return true;
    }
    return api->xTokenize(instance, &onToken, flags, utf8, int(bytes),
               [](void *context, int, const char *token, int length, int, int) {
                   (*static_cast<Callback *>(context))(token, length);
                   return SQLITE_OK;
               })
        == SQLITE_OK;
}

TitleTerms::Ids TitleTerms::add(const char *utf8, qsizetype bytes)
{
    Ids ids;
    const bool whole
        = tokenize(utf8, bytes, FTS5_TOKENIZE_DOCUMENT, [&](const char *token, int length) {
              if (length > longestTerm) {
                  lost = true;
                  return;
              }
              // Looks up without copying. The raw view must not be stored, so the insert below
              // uses the owned copy in terms.
              const QByteArray key = QByteArray::fromRawData(token, length);
              auto found = idsByTerm.constFind(key);
              if (found == idsByTerm.constEnd()) {
                  // Taken before the append, so it equals the new term's index. From an empty
                  // dictionary, "red blue red" makes ids 0 and 1, and the repeat adds nothing.
                  const auto id = quint32(terms.size());
                  terms.emplace_back(token, length);
                  found = idsByTerm.insert(terms.back(), id);
              }
              if (!ids.contains(*found)) {
                  ids.append(*found);
              }
          });
    // One failure marks the whole dictionary until close(); the ids found so far are still
    // returned.
    lost = lost || !whole;
    return ids;
}

std::optional<QByteArray> TitleTerms::queryTerm(const QString &word, bool prefix) const
{
    // FTS5 reads the query as UTF-8 too, but a lone surrogate could convert otherwise there.
    if (!word.isValidUtf16()) {
        return std::nullopt;
    }
    const QByteArray utf8 = word.toUtf8();
    int count = 0;
    QByteArray term;
    const bool whole = tokenize(utf8.constData(), utf8.size(),
        FTS5_TOKENIZE_QUERY | (prefix ? FTS5_TOKENIZE_PREFIX : 0),
        [&](const char *token, int length) {
            // Counting goes on past the first token, so that a word such as "foo-bar", which
            // splits in two, is refused below.
            if (++count == 1) {
                term = QByteArray(token, length);
            }
        });
    if (!whole || count != 1 || term.isEmpty() || term.size() > longestTerm) {
        return std::nullopt;
    }
    return term;
}

void TitleTerms::sort()
{
    const size_t done = sorted.size();
    if (done == terms.size()) {
        return;
    }
    for (size_t id = done; id < terms.size(); ++id) {
        // Ids below done are already in order. With 3 sorted and 5 terms in all, ids 3 and 4 are
        // appended, sorted between themselves and merged in, which spares a full sort.
        sorted.push_back(quint32(id));
    }
    // Bytes compare unsigned, as FTS5 orders its terms.
    const auto byTerm = [this](quint32 a, quint32 b) { return terms[a] < terms[b]; };
    std::sort(sorted.begin() + qsizetype(done), sorted.end(), byTerm);
    std::inplace_merge(sorted.begin(), sorted.begin() + qsizetype(done), sorted.end(), byTerm);
}

void TitleTerms::find(const QByteArray &term, bool prefix, std::vector<quint32> &ids) const
{
    if (!prefix) {
        // The exact lookup uses the hash and needs no sort(). Found ids are appended; ids is not
        // cleared.
        const auto found = idsByTerm.constFind(term);
        if (found != idsByTerm.constEnd()) {
            ids.push_back(*found);
        }
        return;
    }
    // Terms sharing a prefix lie side by side in byte order, starting at the first one not below
    // it. Among card, care and cat, "car" collects two and stops at cat.
    auto at = std::lower_bound(sorted.begin(), sorted.end(), term,
        [this](quint32 id, const QByteArray &key) { return terms[id] < key; });
    for (; at != sorted.end() && terms[*at].startsWith(term); ++at) {
        ids.push_back(*at);
    }
}
