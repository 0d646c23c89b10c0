#pragma once

#include "app/notes/document/RichTextDocument.h"
#include "app/notes/model/NoteFileWorker.h"
#include "platform/core/Clock.h"

#include <QObject>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// The open note: its title and document, when they are written back, and its attachments'
// bytes. A title change makes it dirty at once, a document change 0.5 s later; a dirty note is
// written every second as its working state, and so is one changed since the last tick, so a
// note being typed is written at least once a second. Conversion runs here on the GUI thread; the
// file writes run in order on the note's worker. A note opens without its images' bytes: they are
// read after, as the editor asks for them, so the text shows first.
class NoteEditorViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool isDirty READ isDirty NOTIFY isDirtyChanged)
public:
    static constexpr qint64 autoSaveIntervalMs = 1000;
    static constexpr qint64 markDirtyDebounceMs = 500;

    NoteEditorViewModel(
        const QUuid &documentId, std::shared_ptr<NoteStore> store, QObject *parent = nullptr);
    ~NoteEditorViewModel() override;

    const QUuid &documentId() const { return docId; }
    const QString &title() const { return titleValue; }
    void setTitle(const QString &title);
    const RichTextDocument &richDocument() const { return document; }
    // Every assignment counts as a change, equal or not.
    void setRichDocument(const RichTextDocument &document);
    bool isDirty() const { return dirty; }
    const std::optional<QString> &errorMessage() const { return error; }
    void setErrorMessage(const std::optional<QString> &message);
    bool isInvalidated() const { return invalidated; }
    // The note failed to load: the model holds an empty placeholder that is never written over
    // the note file.
    bool isReadOnly() const { return readOnly; }
    // The editor's hook that moves typed text into the document before a save.
    void setSyncContentFunction(std::function<void()> sync) { syncContent = std::move(sync); }

    void markDirty();
    // Writes the working state when dirty; the write completes on the worker.
    void save();
    // Writes now, dirty or not, and waits for the write. False when it failed.
    bool forceSave();
    // "Save Version": the document as it is (no sync) as a new version.
    void createCheckpoint();
    void addAttachment(const AttachmentInfo &attachment);
    void removeAttachment(const QUuid &id);
    void invalidate();

    // Reads the bytes of attachments whose records are still pending, one at a time on the
    // worker (a save waits for one read at most): those on screen before those read ahead.
    // Each read fills its record, or marks it unreadable, and emits attachmentBytesLoaded.
    enum class BytesWanted { onScreen, ahead };
    void loadAttachmentBytes(const QList<QUuid> &ids, BytesWanted why);
    // Reads them now and waits: a copy must carry the bytes.
    void loadAttachmentBytesAndWait(const QList<QUuid> &ids);

    // Waits until every queued write of this note has finished (tests, quit).
    void waitForWrites();

signals:
    void titleChanged();
    void richDocumentChanged();
    void isDirtyChanged();
    void errorMessageChanged();
    void attachmentBytesLoaded(const QUuid &id);

private:
    struct SaveResult
    {
        QString error;
        QList<QUuid> blobsWritten;
        QString blobError;
    };

    void load();
    void setDirty(bool on);
    void tick();
    void saveChanges();
    bool writeWorkingState(bool wait);
    void finishSave(quint64 generation, const SaveResult &result, quint64 revisionAtConversion);
    void scheduleTick();
    void readNextBytes();
    bool bytesPending(const QUuid &id) const;
    void fillBytes(const QUuid &id, const std::optional<Blob> &blob);

    QUuid docId;
    NoteFileWorker worker;
    QString titleValue = QStringLiteral("Untitled");
    RichTextDocument document;
    bool dirty = false;
    std::optional<QString> error;
    bool invalidated = false;
    bool readOnly = false;
    std::function<void()> syncContent;
    Clock::TimerId tickTimer = 0;
    Clock::TimerId markDirtyTimer = 0;
    // Counts changes, so a write clears isDirty only if nothing changed since its conversion.
    quint64 revision = 0;
    // The write in flight (0: none); its completion is handled once, here or by forceSave.
    quint64 pendingGeneration = 0;
    // A tick found a write in flight and saved nothing: its completion saves instead.
    bool tickSkipped = false;
    quint64 nextGeneration = 1;
    QFuture<QString> pendingWrite;
    std::shared_ptr<SaveResult> pendingResult;
    quint64 pendingRevision = 0;
    // Attachments whose bytes did not reach the note file yet; retried before every save.
    std::map<QUuid, AttachmentInfo> unwrittenBlobs;
    std::deque<QUuid> byteReads;
    bool readingBytes = false;
};
