#include "app/notes/model/NotesViewModel.h"

#include "app/notes/storage/WorkspaceIndex.h"
#include "platform/core/Log.h"

#include <QFutureWatcher>

namespace {

QString describe(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

NotesViewModel::NotesViewModel(IndexProvider provider, QObject *parent)
    : QObject(parent), indexProvider(std::move(provider))
{
    // The first, empty query is answered by the load below: a second read of every row after
    // the debounce would only repeat it.
    openSelectedDocument(std::nullopt);
    loadDocuments();
}

NotesViewModel::~NotesViewModel()
{
    Clock::shared().cancel(searchTimer);
}

NotesViewModel &NotesViewModel::shared()
{
    static auto *instance = new NotesViewModel([] { return WorkspaceIndex::shared(); });
    return *instance;
}

WorkspaceIndex *NotesViewModel::workspace()
{
    if (!index && indexProvider)
        index = indexProvider();
    return index;
}

void NotesViewModel::setErrorMessage(const std::optional<QString> &message)
{
    if (message == error)
        return;
    error = message;
    emit errorMessageChanged();
}

void NotesViewModel::setDocuments(const QList<DocumentMeta> &list)
{
    docs = list;
    pinned.clear();
    recent.clear();
    for (const DocumentMeta &meta : docs)
        (meta.pinned ? pinned : recent).append(meta);
    emit documentsChanged();
}

void NotesViewModel::loadDocuments()
{
    loading = true;
    emit isLoadingChanged();
    WorkspaceIndex *workspaceIndex = workspace();
    if (!workspaceIndex) {
        setErrorMessage(
            QStringLiteral("Failed to load documents: the notes folder could not be opened"));
        Log::line(QStringLiteral("NotesViewModel: Failed to load documents - no workspace index"));
    } else {
        try {
            setDocuments(workspaceIndex->listDocuments());
            setErrorMessage(std::nullopt);
        } catch (const std::exception &failure) {
            setErrorMessage(QStringLiteral("Failed to load documents: ") + describe(failure));
            Log::line(
                QStringLiteral("NotesViewModel: Failed to load documents - ") + describe(failure));
        }
    }
    loading = false;
    emit isLoadingChanged();
}

void NotesViewModel::setSearchQuery(const QString &text)
{
    query = text;
    emit searchQueryChanged();
    scheduleSearch();
}

void NotesViewModel::scheduleSearch()
{
    Clock &clock = Clock::shared();
    clock.cancel(searchTimer);
    searchTimer = clock.after(searchDebounce, this, [this] {
        searchTimer = 0;
        search(query);
    });
}

void NotesViewModel::search(const QString &text)
{
    if (text.isEmpty()) {
        loadDocuments();
        return;
    }
    WorkspaceIndex *workspaceIndex = workspace();
    if (!workspaceIndex) {
        setErrorMessage(QStringLiteral("Search failed: the notes folder could not be opened"));
        return;
    }
    try {
        setDocuments(workspaceIndex->searchDocuments(text));
        setErrorMessage(std::nullopt);
    } catch (const std::exception &failure) {
        setErrorMessage(QStringLiteral("Search failed: ") + describe(failure));
    }
}

void NotesViewModel::setSelectedDocumentId(const std::optional<QUuid> &id)
{
    const bool opened = openSelectedDocument(id);
    // A failed open leaves neither an editor nor a selection that names no open note.
    selection = opened ? id : std::nullopt;
    emit selectedDocumentIdChanged();
}

void NotesViewModel::setCurrentEditor(std::unique_ptr<NoteEditorViewModel> next)
{
    if (!next && !editor)
        return;
    std::unique_ptr<NoteEditorViewModel> previous = std::move(editor);
    editor = std::move(next);
    emit currentEditorChanged();
    // Released after the views let go of it.
    if (previous)
        previous.release()->deleteLater();
}

bool NotesViewModel::openSelectedDocument(const std::optional<QUuid> &id)
{
    saveCurrentDocument();
    if (editor)
        editor->invalidate();
    if (!id) {
        setCurrentEditor(nullptr);
        return true;
    }
    WorkspaceIndex *workspaceIndex = workspace();
    try {
        if (!workspaceIndex)
            throw std::runtime_error("the notes folder could not be opened");
        std::shared_ptr<NoteStore> store = workspaceIndex->openDocument(*id);
        if (!store) {
            setCurrentEditor(nullptr);
            setErrorMessage(QStringLiteral("Document not found"));
            return false;
        }
        if (store->shouldCreateCheckpoint()) {
            const DocumentState state = store->loadDocument();
            store->createCheckpoint(state.title, state.blocks);
        }
        setCurrentEditor(std::make_unique<NoteEditorViewModel>(*id, std::move(store)));
        // Queued on the index without waiting: the sync of its file would hold the note's first
        // frame back. Later reads of the index queue behind it and see the new time.
        // A watcher, not a continuation: the index may outlive this model.
        auto *touch = new QFutureWatcher<void>(this);
        connect(touch, &QFutureWatcherBase::finished, this, [this, touch] {
            touch->deleteLater();
            try {
                touch->future().waitForFinished();
            } catch (const std::exception &failure) {
                setErrorMessage(QStringLiteral("Failed to open document: ") + describe(failure));
                Log::line(QStringLiteral("NotesViewModel: Failed to open document - ")
                    + describe(failure));
            }
        });
        touch->setFuture(workspaceIndex->touchDocumentAsync(*id));
        setErrorMessage(std::nullopt);
        // The editor's own load failure stays visible in the editor.
        return true;
    } catch (const std::exception &failure) {
        setCurrentEditor(nullptr);
        setErrorMessage(QStringLiteral("Failed to open document: ") + describe(failure));
        Log::line(QStringLiteral("NotesViewModel: Failed to open document - ") + describe(failure));
        return false;
    }
}

void NotesViewModel::updateIndexRow(NoteEditorViewModel &open)
{
    WorkspaceIndex *workspaceIndex = workspace();
    if (!workspaceIndex)
        return;
    try {
        workspaceIndex->updateDocument(open.documentId(), open.title(), std::nullopt);
    } catch (const std::exception &failure) {
        Log::line(QStringLiteral("📘 NotesViewModel.saveCurrentDocument: Failed to update meta - ")
            + describe(failure));
    }
}

void NotesViewModel::saveCurrentDocument()
{
    Log::line(QStringLiteral("📘 NotesViewModel.saveCurrentDocument: Starting"));
    if (!editor || editor->isInvalidated()) {
        Log::line(QStringLiteral(
            "📘 NotesViewModel.saveCurrentDocument: No editor or invalidated, returning"));
        return;
    }
    Log::line(
        QStringLiteral("📘 NotesViewModel.saveCurrentDocument: Calling editor.forceSave()..."));
    editor->forceSave();
    if (!editor->isReadOnly())
        updateIndexRow(*editor);
    Log::line(QStringLiteral("📘 NotesViewModel.saveCurrentDocument: Refreshing document list..."));
    loadDocuments();
    Log::line(QStringLiteral("📘 NotesViewModel.saveCurrentDocument: Done"));
}

bool NotesViewModel::saveForQuit()
{
    if (!editor || editor->isInvalidated())
        return true;
    const bool ok = editor->forceSave();
    if (!editor->isReadOnly())
        updateIndexRow(*editor);
    editor->waitForWrites();
    return ok;
}

void NotesViewModel::createDocument(const QString &title)
{
    WorkspaceIndex *workspaceIndex = workspace();
    DocumentMeta meta;
    try {
        if (!workspaceIndex)
            throw std::runtime_error("the notes folder could not be opened");
        meta = workspaceIndex->createDocument(title);
    } catch (const std::exception &failure) {
        setErrorMessage(QStringLiteral("Failed to create document: ") + describe(failure));
        Log::line(
            QStringLiteral("NotesViewModel: Failed to create document - ") + describe(failure));
        return;
    }
    loadDocuments();
    setSelectedDocumentId(meta.id);
    setErrorMessage(std::nullopt);
    if (currentEditor() && currentEditor()->documentId() == meta.id)
        emit documentCreated();
}

void NotesViewModel::deleteDocument(const QUuid &id)
{
    if (selection == id) {
        // Saved first, so a delete that fails loses nothing typed.
        if (editor && !editor->isInvalidated()) {
            editor->forceSave();
            editor->waitForWrites();
            editor->invalidate();
        }
        setSelectedDocumentId(std::nullopt);
        setCurrentEditor(nullptr);
    }
    WorkspaceIndex *workspaceIndex = workspace();
    try {
        if (!workspaceIndex)
            throw std::runtime_error("the notes folder could not be opened");
        workspaceIndex->deleteDocument(id);
    } catch (const std::exception &failure) {
        setErrorMessage(QStringLiteral("Failed to delete document: ") + describe(failure));
        Log::line(
            QStringLiteral("NotesViewModel: Failed to delete document - ") + describe(failure));
        return;
    }
    loadDocuments();
    setErrorMessage(std::nullopt);
}

void NotesViewModel::togglePin(const QUuid &id)
{
    const auto it = std::find_if(
        docs.cbegin(), docs.cend(), [&](const DocumentMeta &meta) { return meta.id == id; });
    if (it == docs.cend())
        return;
    WorkspaceIndex *workspaceIndex = workspace();
    try {
        if (!workspaceIndex)
            throw std::runtime_error("the notes folder could not be opened");
        workspaceIndex->updateDocument(id, std::nullopt, !it->pinned);
    } catch (const std::exception &failure) {
        setErrorMessage(QStringLiteral("Failed to update document: ") + describe(failure));
        return;
    }
    loadDocuments();
    setErrorMessage(std::nullopt);
}
