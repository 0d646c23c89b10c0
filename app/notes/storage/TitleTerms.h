#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVarLengthArray>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct Fts5Tokenizer;
struct fts5_tokenizer;

// The terms of the full-text table's titles, cut and folded by the table's own tokenizer, so
// that the search cache can find a query's rows in memory with exactly the terms FTS5 would look
// up. Used only on the index's queue, with the connection it was reset on.
class TitleTerms
{
public:
    using Ids = QVarLengthArray<quint32, 5>;

    TitleTerms();
    ~TitleTerms();
    TitleTerms(const TitleTerms &) = delete;
    TitleTerms &operator=(const TitleTerms &) = delete;

    // Drops every term and takes the tokenizer of the connection's full-text module again. None
    // is taken when the table is not the one the index makes (a tokenize option would make
    // other terms) or FTS5 offers none.
    void reset(sqlite3 *db);
    // Gives the tokenizer back and drops every term; before the connection closes.
    void close();
    // A tokenizer was taken and every title added since could be followed.
    bool usable() const { return instance && !lost; }

    // The distinct terms of a stored title (its text as SQLite reads it out); new terms are added.
    Ids add(const char *utf8, qsizetype bytes);
    // The one term that the tokenizer makes of a query word; none when it makes none or several.
    std::optional<QByteArray> queryTerm(const QString &word, bool prefix) const;
    // Orders the terms added since the last call; `find` reads that order.
    void sort();
    // The ids of the term equal to `term`, or with a prefix, of every term that begins with it.
    void find(const QByteArray &term, bool prefix, std::vector<quint32> &ids) const;
    quint32 count() const { return quint32(terms.size()); }

private:
    // False when the tokenizer failed part way.
    template<class OnToken>
    bool tokenize(const char *utf8, qsizetype bytes, int flags, OnToken &&onToken) const;

    std::unique_ptr<fts5_tokenizer> api;
    Fts5Tokenizer *instance = nullptr;
    // A title's terms could not all be followed (a term longer than FTS5 keeps whole, a failed
    // tokenizer): what it matches is not known here.
    bool lost = false;
    std::vector<QByteArray> terms;
    QHash<QByteArray, quint32> idsByTerm;
    // Term ids in byte order of their terms, up to `sortedCount` terms.
    std::vector<quint32> sorted;
};
