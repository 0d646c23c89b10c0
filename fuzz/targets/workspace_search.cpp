// The notes search box's text against a small real workspace database.
#include "FuzzSupport.h"

#include "app/notes/storage/WorkspaceIndex.h"

#include <QSet>

#include <memory>

namespace {
struct Workspace
{
    WorkspaceIndex index;
    QSet<QUuid> ids;
    // The same database answered by SQLite alone, with no search cache.
    std::unique_ptr<WorkspaceIndex> uncached;

    explicit Workspace(const QString &folder) : index(folder)
    {
        for (const char *title : {"Groceries for the week", "Meeting notes: Q3 \"roadmap\"",
                 "Ünïcödé title — with dashes", "title AND OR NOT NEAR(a b)", "col:umn * ^start",
                 "", "  spaced   out  ", "日本語のメモ", "emoji 🎉 party", "groceries again"}) {
            ids.insert(index.createDocument(QString::fromUtf8(title)).id);
        }
        index.finishLoadingSearchCache();
        uncached = std::make_unique<WorkspaceIndex>(folder, 0);
    }
};

Workspace &workspace()
{
    static Workspace instance(fuzz::scratchRoot() + QStringLiteral("/workspace"));
    return instance;
}
} // namespace

TAVRIN_FUZZ_TARGET(workspace_search)
{
    Workspace &notes = workspace();
    const QString query = QString::fromUtf8(input);
    // A search never fails on what was typed: an SQL or FTS error here would escape as a throw.
    const QList<DocumentMeta> found = notes.index.searchDocuments(query);
    QSet<QUuid> seen;
    for (const DocumentMeta &meta : found) {
        if (!notes.ids.contains(meta.id) || seen.contains(meta.id)) {
            qFatal("a search found a note that is not in the workspace, or one twice");
        }
        seen.insert(meta.id);
    }
    if (query.isEmpty() && found.size() != notes.ids.size()) {
        qFatal("the empty search does not list every note");
    }
    // The cache answers as SQLite would: the same notes in the same order.
    if (notes.uncached->searchDocuments(query) != found) {
        qFatal("the search cache and SQLite disagree");
    }
}
