#pragma once

#include "app/notes/model/NoteEditorViewModel.h"
#include "app/notes/storage/DocumentMeta.h"
#include "platform/core/Clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class WorkspaceIndex;

// The notes window's state: the lists, the selection, the open note's editor and the last
// error. Every assignment of the selection saves the open note and opens the chosen one.
class NotesViewModel : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 defaultSearchDebounceMs = 300;
    using IndexProvider = std::function<WorkspaceIndex *()>;

    // The provider is asked again whenever there is no index yet, so an index that could not be
    // built is retried at the next load.
    explicit NotesViewModel(IndexProvider provider, QObject *parent = nullptr);
    ~NotesViewModel() override;

    static NotesViewModel &shared();

    const QList<DocumentMeta> &documents() const { return docs; }
    const QList<DocumentMeta> &pinnedDocuments() const { return pinned; }
    const QList<DocumentMeta> &recentDocuments() const { return recent; }
    const std::optional<QUuid> &selectedDocumentId() const { return selection; }
    // Runs the handler (save, open) with the old value still stored, on every assignment.
    void setSelectedDocumentId(const std::optional<QUuid> &id);
    NoteEditorViewModel *currentEditor() const { return editor.get(); }
    const QString &searchQuery() const { return query; }
    void setSearchQuery(const QString &query);
    void setSearchDebounceMs(qint64 ms) { searchDebounce = ms; }
    const std::optional<QString> &errorMessage() const { return error; }
    void setErrorMessage(const std::optional<QString> &message);
    bool isLoading() const { return loading; }
    WorkspaceIndex *workspace();

    void loadDocuments();
    void createDocument(const QString &title);
    void deleteDocument(const QUuid &id);
    void togglePin(const QUuid &id);
    void saveCurrentDocument();
    // Force-saves the open note and updates its index row; false when the note's write failed.
    bool saveForQuit();

signals:
    void documentsChanged();
    // A note made by createDocument is open.
    void documentCreated();
    void selectedDocumentIdChanged();
    void currentEditorChanged();
    void errorMessageChanged();
    void isLoadingChanged();
    void searchQueryChanged();

private:
    void setDocuments(const QList<DocumentMeta> &list);
    void setCurrentEditor(std::unique_ptr<NoteEditorViewModel> next);
    // False when the open failed; the selection is then cleared.
    bool openSelectedDocument(const std::optional<QUuid> &id);
    void search(const QString &text);
    void scheduleSearch();
    void updateIndexRow(NoteEditorViewModel &open);

    IndexProvider indexProvider;
    WorkspaceIndex *index = nullptr;
    QList<DocumentMeta> docs;
    QList<DocumentMeta> pinned;
    QList<DocumentMeta> recent;
    std::optional<QUuid> selection;
    std::unique_ptr<NoteEditorViewModel> editor;
    QString query;
    std::optional<QString> error;
    bool loading = false;
    qint64 searchDebounce = defaultSearchDebounceMs;
    Clock::TimerId searchTimer = 0;
};
