#include "app/notes/model/NoteEditorViewModel.h"

#include "app/notes/document/AttachmentTextObject.h"
#include "app/notes/document/BlockConversion.h"
#include "app/notes/storage/NotesError.h"
#include "platform/core/Log.h"

#include <QSet>
#include <utility>

#include <algorithm>

namespace {

// Enough of an image's first bytes for its header, orientation included, in nearly every file.
constexpr qint64 headerLength = 64 * 1024;

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Lengths only: a note's text never goes to the log.
QString printable(const BlockContent &content)
{
    switch (content.kind()) {
    case BlockContent::Kind::text:
        return QStringLiteral("text(%1 characters)").arg(content.textValue().size());
    case BlockContent::Kind::image:
        return QStringLiteral("image(%1)").arg(idText(content.blobId()));
    case BlockContent::Kind::file:
        break;
    }
    return QStringLiteral("file(%1)").arg(idText(content.blobId()));
}

} // namespace

NoteEditorViewModel::NoteEditorViewModel(
    const QUuid &documentId, std::shared_ptr<NoteStore> store, QObject *parent)
    : QObject(parent), docId(documentId), worker(std::move(store))
{
    load();
    scheduleTick();
}

NoteEditorViewModel::~NoteEditorViewModel()
{
    Log::line(QStringLiteral("📙 NoteEditorViewModel.deinit: Being deallocated for doc %1")
                  .arg(idText(docId)));
    Clock::shared().cancel(tickTimer);
    Clock::shared().cancel(markDirtyTimer);
}

void NoteEditorViewModel::load()
{
    struct Loaded
    {
        QString title;
        QList<Block> blocks;
        RichTextDocument document;
    };
    auto loaded = std::make_shared<Loaded>();
    const QString failure = worker.runAndWait([loaded](NoteStore &store) {
        DocumentState state = store.loadDocument();
        loaded->title = state.title;
        loaded->blocks = state.blocks;
        // An image's header only: megabytes of images would hold the text back. A file card
        // shows its name, which the note file keeps after the bytes, so files are read whole.
        QSet<QUuid> images;
        for (const Block &block : state.blocks)
            if (block.content.kind() == BlockContent::Kind::image)
                images.insert(block.content.blobId());
        for (const Block &block : state.blocks)
            if (block.content.kind() == BlockContent::Kind::file)
                images.remove(block.content.blobId());
        std::map<QUuid, AttachmentInfo::Pending> pending;
        loaded->document = BlockConversion::convertFromBlocks(
            state.blocks, [&store, &images, &pending](const QUuid &id) -> std::optional<Blob> {
                std::optional<Blob> blob;
                if (!images.contains(id)) {
                    blob = store.loadBlob(id);
                } else if (const auto header = store.loadBlobHeader(id, headerLength)) {
                    if (header->prefix.size() < header->size) {
                        pending[id]
                            = {header->size, AttachmentTextObject::headerSize(header->prefix)};
                        return Blob {id, {}, {}, {}};
                    }
                    blob = store.loadBlob(id);
                }
                // The store answers "none" also for a row it cannot read; that one must stay.
                if (!blob
                    && !store.database()
                            .query(QStringLiteral("SELECT 1 FROM blobs WHERE id = ?"), {id})
                            .isEmpty())
                    throw std::runtime_error("unreadable attachment");
                return blob;
            });
        for (auto &[id, info] : loaded->document.attachments)
            if (const auto it = pending.find(id); it != pending.end() && !info.unreadable)
                info.pending = it->second;
    });
    if (!failure.isEmpty()) {
        // A placeholder, never written over the note file.
        readOnly = true;
        titleValue = QStringLiteral("Untitled");
        document = RichTextDocument();
        setErrorMessage(QStringLiteral("Failed to load document: ") + failure);
        Log::line(QStringLiteral("🟣 NoteEditorViewModel.init: Load failed for doc %1, read-only")
                      .arg(idText(docId).left(8)));
        return;
    }
    Log::line(
        QStringLiteral("🟣 NoteEditorViewModel.init: Loaded %1 blocks from database for doc %2")
            .arg(loaded->blocks.size())
            .arg(idText(docId).left(8)));
    for (qsizetype i = 0; i < loaded->blocks.size(); ++i) {
        const BlockContent &content = loaded->blocks.at(i).content;
        if (content.kind() == BlockContent::Kind::text)
            Log::line(QStringLiteral("🟣   Block %1: text length %2")
                          .arg(i)
                          .arg(content.textValue().size()));
    }
    setTitle(loaded->title);
    setRichDocument(loaded->document);
    Log::line(
        QStringLiteral("🟣 NoteEditorViewModel.init: richDocument.attributedString length: %1")
            .arg(document.text.length()));
}

void NoteEditorViewModel::setTitle(const QString &title)
{
    if (title == titleValue)
        return;
    titleValue = title;
    ++revision;
    emit titleChanged();
    setDirty(true);
}

void NoteEditorViewModel::setRichDocument(const RichTextDocument &value)
{
    document = value;
    ++revision;
    emit richDocumentChanged();
    markDirty();
}

void NoteEditorViewModel::setErrorMessage(const std::optional<QString> &message)
{
    if (message == error)
        return;
    error = message;
    emit errorMessageChanged();
}

void NoteEditorViewModel::setDirty(bool on)
{
    if (dirty == on)
        return;
    dirty = on;
    emit isDirtyChanged();
}

void NoteEditorViewModel::markDirty()
{
    ++revision;
    Clock &clock = Clock::shared();
    clock.cancel(markDirtyTimer);
    markDirtyTimer = clock.after(markDirtyDebounceMs, this, [this] {
        markDirtyTimer = 0;
        setDirty(true);
    });
}

void NoteEditorViewModel::scheduleTick()
{
    tickTimer = Clock::shared().after(autoSaveIntervalMs, this, [this] { tick(); });
}

void NoteEditorViewModel::tick()
{
    tickTimer = 0;
    if (invalidated)
        return;
    saveChanges();
    scheduleTick();
}

void NoteEditorViewModel::saveChanges()
{
    // A change still waiting out its debounce counts: steady typing restarts the debounce at
    // every key, and would otherwise keep the note unsaved until the first pause.
    if (markDirtyTimer != 0) {
        Clock::shared().cancel(markDirtyTimer);
        markDirtyTimer = 0;
        setDirty(true);
    }
    if (dirty)
        save();
}

void NoteEditorViewModel::save()
{
    if (!dirty || invalidated || readOnly)
        return;
    // One write at a time: a tick that finds one in flight leaves the note dirty, and the
    // write's completion starts the next at once.
    if (pendingGeneration != 0) {
        tickSkipped = true;
        return;
    }
    writeWorkingState(false);
}

bool NoteEditorViewModel::writeWorkingState(bool wait)
{
    if (syncContent)
        syncContent();
    Log::line(QStringLiteral("💾 SAVE: Starting save for doc %1").arg(idText(docId)));
    Log::line(QStringLiteral("💾 SAVE: richDocument.plainText length: %1")
                  .arg(document.plainText().size()));
    Log::line(QStringLiteral("💾 SAVE: richDocument.attachments count: %1")
                  .arg(document.attachments.size()));
    Log::line(QStringLiteral("💾 SAVE: richDocument.attributedString length: %1")
                  .arg(document.text.length()));
    const QList<Block> blocks = BlockConversion::convertToBlocks(document, Clock::shared().now());
    Log::line(QStringLiteral("💾 SAVE: Converted to %1 blocks").arg(blocks.size()));
    for (qsizetype i = 0; i < blocks.size(); ++i)
        Log::line(
            QStringLiteral("💾 SAVE: Block %1: %2").arg(i).arg(printable(blocks.at(i).content)));

    auto result = std::make_shared<SaveResult>();
    std::vector<AttachmentInfo> retries;
    for (const auto &[id, info] : unwrittenBlobs)
        retries.push_back(info);
    const QString title = titleValue;
    const quint64 generation = nextGeneration++;
    pendingGeneration = generation;
    pendingRevision = revision;
    pendingResult = result;
    pendingWrite = worker.run([result, retries, title, blocks](NoteStore &store) {
        // A blob that failed before is written first, else its block names no bytes.
        for (const AttachmentInfo &info : retries) {
            try {
                store.saveBlob(info.id, info.data, info.mimeType, info.filename);
                result->blobsWritten.append(info.id);
            } catch (const NotesError &failure) {
                result->blobError = failure.description();
            }
        }
        store.saveWorkingState(title, blocks);
    });
    if (wait) {
        result->error = pendingWrite.result();
        finishSave(generation, *result, pendingRevision);
        return result->error.isEmpty();
    }
    NoteFileWorker::whenDone(pendingWrite, this,
        [this, generation, result, rev = pendingRevision](const QString &failure) {
            result->error = failure;
            finishSave(generation, *result, rev);
            // Without this, a write slower than the tick (a loaded disk) would leave two
            // seconds of typing unsaved; a failed one is retried by the ticks.
            if (std::exchange(tickSkipped, false) && failure.isEmpty() && !invalidated)
                saveChanges();
        });
    return true;
}

void NoteEditorViewModel::finishSave(
    quint64 generation, const SaveResult &result, quint64 revisionAtConversion)
{
    if (generation != pendingGeneration)
        return;
    pendingGeneration = 0;
    pendingResult.reset();
    for (const QUuid &id : result.blobsWritten)
        unwrittenBlobs.erase(id);
    if (!result.error.isEmpty()) {
        setErrorMessage(QStringLiteral("Failed to save: ") + result.error);
        Log::line(QStringLiteral("💾 SAVE ERROR: Failed to save - ") + result.error);
        return;
    }
    if (revision == revisionAtConversion)
        setDirty(false);
    if (!unwrittenBlobs.empty())
        setErrorMessage(QStringLiteral("Failed to save attachment: ")
            + (result.blobError.isEmpty() ? QStringLiteral("unknown error") : result.blobError));
    else
        setErrorMessage(std::nullopt);
    Log::line(QStringLiteral("💾 SAVE: Save completed successfully (working state updated)"));
}

bool NoteEditorViewModel::forceSave()
{
    if (invalidated)
        return false;
    if (readOnly)
        return true;
    if (pendingGeneration != 0) {
        const quint64 generation = pendingGeneration;
        auto result = pendingResult;
        result->error = pendingWrite.result();
        finishSave(generation, *result, pendingRevision);
    }
    // The write below syncs again; syncing first makes the state it writes the latest.
    setDirty(true);
    const bool ok = writeWorkingState(true);
    Log::line(QStringLiteral("💾 forceSave: Forced save on focus lost"));
    return ok;
}

void NoteEditorViewModel::createCheckpoint()
{
    if (readOnly)
        return;
    const QList<Block> blocks = BlockConversion::convertToBlocks(document, Clock::shared().now());
    const quint64 revisionAtConversion = revision;
    const QString title = titleValue;
    worker.run([title, blocks](NoteStore &store) { store.createCheckpoint(title, blocks); }, this,
        [this, revisionAtConversion](const QString &failure) {
            if (!failure.isEmpty()) {
                setErrorMessage(QStringLiteral("Failed to create checkpoint: ") + failure);
                return;
            }
            if (revision == revisionAtConversion)
                setDirty(false);
            setErrorMessage(std::nullopt);
        });
}

void NoteEditorViewModel::addAttachment(const AttachmentInfo &attachment)
{
    if (readOnly || attachment.unreadable)
        return;
    unwrittenBlobs.insert_or_assign(attachment.id, attachment);
    const QUuid id = attachment.id;
    const qsizetype nameLength = attachment.filename.size();
    worker.run(
        [attachment](NoteStore &store) {
            store.saveBlob(
                attachment.id, attachment.data, attachment.mimeType, attachment.filename);
        },
        this,
        [this, id, nameLength](const QString &failure) {
            if (!failure.isEmpty()) {
                setErrorMessage(QStringLiteral("Failed to save attachment: ") + failure);
                Log::line(QStringLiteral("📎 Failed to save attachment: ") + failure);
                return;
            }
            unwrittenBlobs.erase(id);
            ++revision;
            setDirty(true);
            Log::line(QStringLiteral("📎 Saved attachment: (%1 characters) with ID: %2")
                          .arg(nameLength)
                          .arg(idText(id)));
        });
}

void NoteEditorViewModel::removeAttachment(const QUuid &id)
{
    if (readOnly)
        return;
    unwrittenBlobs.erase(id);
    worker.run([id](NoteStore &store) { store.deleteBlob(id); }, this,
        [this](const QString &failure) {
            if (!failure.isEmpty()) {
                setErrorMessage(QStringLiteral("Failed to remove attachment: ") + failure);
                return;
            }
            ++revision;
            setDirty(true);
        });
}

bool NoteEditorViewModel::bytesPending(const QUuid &id) const
{
    const auto it = document.attachments.find(id);
    return it != document.attachments.end() && it->second.pending;
}

void NoteEditorViewModel::loadAttachmentBytes(const QList<QUuid> &ids, BytesWanted why)
{
    if (why == BytesWanted::onScreen) {
        // Ahead of everything queued, in the order given.
        for (auto id = ids.crbegin(); id != ids.crend(); ++id) {
            if (!bytesPending(*id))
                continue;
            std::erase(byteReads, *id);
            byteReads.push_front(*id);
        }
    } else {
        for (const QUuid &id : ids)
            if (bytesPending(id)
                && std::find(byteReads.begin(), byteReads.end(), id) == byteReads.end())
                byteReads.push_back(id);
    }
    readNextBytes();
}

void NoteEditorViewModel::readNextBytes()
{
    if (readingBytes || invalidated)
        return;
    while (!byteReads.empty() && !bytesPending(byteReads.front()))
        byteReads.pop_front();
    if (byteReads.empty())
        return;
    const QUuid id = byteReads.front();
    byteReads.pop_front();
    readingBytes = true;
    auto blob = std::make_shared<std::optional<Blob>>();
    worker.run([id, blob](NoteStore &store) { *blob = store.loadBlob(id); }, this,
        [this, id, blob](const QString &failure) {
            readingBytes = false;
            if (!failure.isEmpty())
                Log::line(
                    QStringLiteral("📎 Failed to read attachment %1: %2").arg(idText(id), failure));
            fillBytes(id, *blob);
            readNextBytes();
        });
}

void NoteEditorViewModel::loadAttachmentBytesAndWait(const QList<QUuid> &ids)
{
    QList<QUuid> wanted;
    for (const QUuid &id : ids)
        if (bytesPending(id) && !wanted.contains(id))
            wanted.append(id);
    if (wanted.isEmpty())
        return;
    auto blobs = std::make_shared<std::map<QUuid, std::optional<Blob>>>();
    worker.runAndWait([wanted, blobs](NoteStore &store) {
        for (const QUuid &id : wanted) {
            try {
                (*blobs)[id] = store.loadBlob(id);
            } catch (const NotesError &failure) {
                Log::line(QStringLiteral("📎 Failed to read attachment %1: %2")
                              .arg(idText(id), failure.description()));
            }
        }
    });
    for (const QUuid &id : wanted) {
        const auto it = blobs->find(id);
        fillBytes(id, it != blobs->end() ? it->second : std::nullopt);
    }
}

void NoteEditorViewModel::fillBytes(const QUuid &id, const std::optional<Blob> &blob)
{
    const auto it = document.attachments.find(id);
    if (it == document.attachments.end() || !it->second.pending)
        return;
    // The bytes the record stood for: the same document, so nothing to mark or write.
    AttachmentInfo &info = it->second;
    if (blob) {
        info.data = blob->data;
        info.mimeType = blob->mimeType;
        info.filename = blob->filename;
    } else {
        info.unreadable = true;
    }
    info.pending.reset();
    emit attachmentBytesLoaded(id);
}

void NoteEditorViewModel::invalidate()
{
    Log::line(
        QStringLiteral("📙 NoteEditorViewModel.invalidate: Starting for doc %1").arg(idText(docId)));
    invalidated = true;
    byteReads.clear();
    Log::line(QStringLiteral("📙 NoteEditorViewModel.invalidate: Stopping auto-save timer..."));
    Clock::shared().cancel(tickTimer);
    tickTimer = 0;
    Clock::shared().cancel(markDirtyTimer);
    markDirtyTimer = 0;
    Log::line(QStringLiteral("📙 NoteEditorViewModel.invalidate: Done"));
}

void NoteEditorViewModel::waitForWrites()
{
    worker.waitForIdle();
}
