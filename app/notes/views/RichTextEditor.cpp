/*
 * Shows the open note's text in a QTextEdit-based view and carries edits back to
 * NoteEditorViewModel. Content comes in through setViewModel() or the model's change signal and
 * ends in switchContent(), which builds a fresh text document. Typing only marks the model dirty;
 * the text itself is read when the model calls the sync function it was given, while attachments
 * and pasted fragments are written back at once. The loading flag, the unsynced flag and the
 * current instance id tell typed text from replaced content. Attachment bytes are loaded through
 * the model and drawn by the text object, with image decoding held back until the view has
 * painted.
 */
#include "app/notes/views/RichTextEditor.h"

#include "HaldenKit/Components/TextInput.h"
#include "app/notes/document/DocumentText.h"
#include "app/notes/model/NoteEditorViewModel.h"
#include "app/notes/views/RichTextView.h"
#include "platform/core/Log.h"

#include <QAbstractTextDocumentLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// For log lines only: the first eight hex digits in capitals, or "none" for a null id.
QString shortId(const QUuid &id)
{
    return id.isNull() ? QStringLiteral("none")
                       : id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

} // namespace

RichTextEditor::RichTextEditor(QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , view(new RichTextView(this))
    , objects(new AttachmentTextObject(this))
    , findRow(new QWidget(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Both closures of the binding share this string, which lives as long as they do. Searching
    // reads the field itself.
    auto findText = std::make_shared<QString>();
    auto *findInput = new HUI::TextInput(QStringLiteral("Find"),
        HUI::Binding<QString>([findText] { return *findText; },
            [findText](const QString &value) { *findText = value; }),
        findRow);
    findInput->setAccessibleName(QStringLiteral("Find"));
    findField = findInput->editor();
    findField->installEventFilter(this);
    auto *findLayout = new QVBoxLayout(findRow);
    findLayout->setContentsMargins(8, 6, 8, 6);
    findLayout->addWidget(findInput);
    findRow->hide();
    column->addWidget(findRow);
    column->addWidget(view, 1);

    view->setFrameShape(QFrame::NoFrame);
    view->setObjectName(QStringLiteral("NoteText"));
    view->setAccessibleName(QStringLiteral("Note"));
    objects->install(view->document());
    objects->setDevicePixelRatio(devicePixelRatioF());
    view->viewport()->installEventFilter(this);
    connect(objects, &AttachmentTextObject::imageDecoded, this, [this](const QRectF &placeholder) {
        // Only where the placeholder is on screen: a decode out of sight repaints nothing.
        const QRect shown = placeholder.toAlignedRect().translated(
            -view->horizontalScrollBar()->value(), -view->verticalScrollBar()->value());
        if (shown.intersects(view->viewport()->rect()))
            view->viewport()->update(shown);
    });
    // The text object asks for the bytes of an attachment it has to draw. These are requested as
    // on-screen bytes, apart from those readImagesAhead() requests.
    objects->wantsBytes = [this](const QUuid &id) {
        if (model)
            model->loadAttachmentBytes({id}, NoteEditorViewModel::BytesWanted::onScreen);
    };
    view->insertAttachments
        = [this](const QList<AttachmentInfo> &list) { insertAttachments(list); };
    view->reportError = [this](const QString &message) { emit errorReported(message); };
    view->attachmentsIn = [this](int from, int to) { return attachmentsIn(from, to); };
    view->pasteFragment = [this](const QByteArray &json) { pasteFragment(json); };
    // Nothing can be typed until a view model is bound; setViewModel() then takes over the model's
    // own setting.
    view->setReadOnly(true);

    watchDocument();
    connect(view, &QTextEdit::cursorPositionChanged, this, &RichTextEditor::selectionChanged);
    connect(view, &QTextEdit::selectionChanged, this, &RichTextEditor::selectionChanged);
    // Typing right after an attachment must give text, not more attachment objects.
    connect(
        view, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat &format) {
            // The empty format has no object type, so the signal this call raises does not lead to
            // another reset.
            if (format.objectType() == AttachmentTextObject::objectType)
                view->setCurrentCharFormat(QTextCharFormat());
        });
    auto *find = new QShortcut(QKeySequence::Find, this);
    // Find answers only while the focus is in this editor or one of its children, not in the whole
    // window.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, &RichTextEditor::openFind);
    setFocusProxy(view);
    themeChanged();
}

// The connection belongs to the document, not the view, and ends with it. It has to be made again
// after each setDocument(), or typing would no longer mark the note dirty.
void RichTextEditor::watchDocument()
{
    connect(view->document(), &QTextDocument::contentsChange, this,
        [this](int, int removed, int added) {
            if (removed != 0 || added != 0)
                contentsChanged();
        });
}

// One table for all editors, keyed by document id and kept only while the program runs, so a note
// finds its place again even in another editor.
QHash<QUuid, RichTextEditor::ScrollPlace> &RichTextEditor::scrollMemory()
{
    static QHash<QUuid, ScrollPlace> places;
    return places;
}

// Typed text must be synced before this call: the switch clears the unsynced flag, and the
// previous model's sync function stops working as soon as the model pointer changes.
void RichTextEditor::setViewModel(NoteEditorViewModel *next)
{
    for (const auto &connection : modelConnections)
        disconnect(connection);
    modelConnections.clear();
    model = next;
    if (!model) {
        // Needs the old text and the old document id, so it comes before both are cleared.
        rememberScroll();
        loading = true;
        // Turning undo off empties its history, so undo cannot bring the closed note's text back
        // into an empty view.
        view->document()->setUndoRedoEnabled(false);
        view->clear();
        view->document()->setUndoRedoEnabled(true);
        loading = false;
        view->setReadOnly(true);
        // With the id reset, opening the same note again counts as new content and fills the view.
        currentInstanceId = {};
        currentDocumentId = {};
        unsyncedText = false;
        return;
    }
    // The model may keep this function longer than the editor lives or stays bound to it. The
    // pointer covers the first case. The comparison covers the second: a late call from the
    // previous model would otherwise sync on behalf of the note bound now.
    model->setSyncContentFunction([editor = QPointer<RichTextEditor>(this), bound = model] {
        if (editor && editor->model == bound)
            editor->syncContentToBinding();
    });
    modelConnections.append(connect(
        model, &NoteEditorViewModel::richDocumentChanged, this, &RichTextEditor::documentChanged));
    modelConnections.append(connect(
        model, &NoteEditorViewModel::attachmentBytesLoaded, this, &RichTextEditor::bytesLoaded));
    view->setReadOnly(model->isReadOnly());
    documentChanged();
}

// The instance id decides whether the text is replaced. What the editor writes back is a copy of
// the model's document with the same id, so the signal it causes stops here and the caret and undo
// history survive.
void RichTextEditor::documentChanged()
{
    if (!model || model->richDocument().instanceId == currentInstanceId)
        return;
    switchContent();
}

void RichTextEditor::switchContent()
{
    Log::line(QStringLiteral("🔵 switchContent: DOCUMENT SWITCH detected"));
    Log::line(QStringLiteral("🔵 switchContent: Old docId: %1 -> New docId: %2")
                  .arg(shortId(currentDocumentId), shortId(model->documentId())));
    // Must run while the view still shows the old text and currentDocumentId still names it.
    rememberScroll();
    const RichTextDocument &document = model->richDocument();
    currentInstanceId = document.instanceId;
    currentDocumentId = model->documentId();
    // Typed text not yet synced belonged to the content that is leaving.
    unsyncedText = false;
    loading = true;
    // The attachments are registered before the new document is shown, so its placeholders find
    // their data when they are laid out.
    objects->clear();
    for (const auto &[id, info] : document.attachments)
        objects->add(info);
    // Filled apart from the view, then handed over whole: the view lays a new document out
    // lazily from the top, where inserting into its own would lay out every block first.
    // A new document also has no undo history, so undo never brings back the previous note.
    QTextDocument *previous = view->document();
    auto *text = new QTextDocument(view);
    text->setUndoRedoEnabled(false);
    // themeChanged() sets font and margin only on the document of that moment, so a new one takes
    // them over from its predecessor.
    text->setDefaultFont(previous->defaultFont());
    text->setDocumentMargin(previous->documentMargin());
    QTextCursor cursor(text);
    DocumentText::insert(cursor, document.text);
    text->setUndoRedoEnabled(true);
    objects->install(text);
    // Deletes the previous document: it is the view's.
    view->setDocument(text);
    watchDocument();
    loading = false;
    // The remaining images are requested after the first paint of this content, see eventFilter().
    readAheadAfterPaint = true;
    Log::line(QStringLiteral("🟢 switchContent: SETTING content from binding - length: %1")
                  .arg(document.text.length()));
    restoreScroll(currentDocumentId);
    Log::line(QStringLiteral("🔵 switchContent: Content replaced for document switch"));
}

// Bytes can arrive for an attachment the note no longer has, or one the text object does not know;
// those are ignored. Otherwise the entry, now with its bytes, replaces the one registered before.
void RichTextEditor::bytesLoaded(const QUuid &id)
{
    const auto &table = model->richDocument().attachments;
    const auto it = table.find(id);
    if (it == table.end() || !objects->contains(id))
        return;
    objects->add(it->second);
    objects->startDecodes();
}

// Runs queued after a paint, so the model may have been unbound in the meantime. Only images whose
// bytes are still pending are requested.
void RichTextEditor::readImagesAhead()
{
    if (!model)
        return;
    // In text order, so what is scrolled to next comes first; a file card needs no bytes.
    QList<QUuid> ids;
    const auto &table = model->richDocument().attachments;
    for (const QUuid &id : model->richDocument().text.attachmentIds) {
        const auto it = table.find(id);
        if (it != table.end() && it->second.pending && it->second.type == AttachmentType::image)
            ids.append(id);
    }
    model->loadAttachmentBytes(ids, NoteEditorViewModel::BytesWanted::ahead);
}

// Stores the first visible character and how far the view is scrolled past the top of its block.
// With the block at 1200 and the scroll bar at 1230 the offset is 30; if the block later lies at
// 1500 because the width changed, restoreScroll() scrolls to 1530.
void RichTextEditor::rememberScroll()
{
    if (currentDocumentId.isNull())
        return;
    // A character and an offset, not pixels: a long note lays out lazily and widths change.
    const QTextCursor first = view->cursorForPosition(QPoint(0, 0));
    const QTextBlock block = first.block();
    const int top = int(view->document()->documentLayout()->blockBoundingRect(block).top());
    scrollMemory().insert(currentDocumentId,
        ScrollPlace {first.position(), view->verticalScrollBar()->value() - top});
}

void RichTextEditor::restoreScroll(const QUuid &id)
{
    const auto it = scrollMemory().constFind(id);
    if (it == scrollMemory().constEnd()) {
        QTextCursor start(view->document());
        view->setTextCursor(start);
        view->verticalScrollBar()->setValue(0);
        Log::line(
            QStringLiteral("🔵 restoreScroll: No saved scroll position for doc %1, starting at top")
                .arg(shortId(id)));
        return;
    }
    const QTextBlock block = view->document()->findBlock(it->firstVisibleCharacter);
    const int top = int(view->document()->documentLayout()->blockBoundingRect(block).top());
    QTextCursor caret(view->document());
    // The character count includes the final paragraph separator: "abc" counts 4 and its last
    // caret position is 3. The limit matters when the note became shorter since its place was
    // stored.
    caret.setPosition(std::min(it->firstVisibleCharacter, view->document()->characterCount() - 1));
    view->setTextCursor(caret);
    // Comes after setTextCursor(), which scrolls by itself to make the caret visible and would
    // undo the restored place.
    view->verticalScrollBar()->setValue(top + it->offset);
    Log::line(
        QStringLiteral("🔵 restoreScroll: Restored scroll position for doc %1").arg(shortId(id)));
}

// Runs for each edit, so it does not read the text, which would walk the whole document on every
// key. Changes made while content is being loaded are not edits and are skipped.
void RichTextEditor::contentsChanged()
{
    if (loading || !model)
        return;
    if (!unsyncedText) {
        // Once per burst of typing, not per keystroke.
        Log::line(QStringLiteral("🟡 textDidChange: captured content length: %1")
                      .arg(view->document()->characterCount() - 1));
        unsyncedText = true;
    }
    model->markDirty();
}

// Called by the model when it needs the current text; does nothing if nothing was typed since the
// last sync. The copy keeps the instance id and the attachment table, including entries whose
// placeholder was deleted from the text.
void RichTextEditor::syncContentToBinding()
{
    if (!model || !unsyncedText)
        return;
    RichTextDocument next = model->richDocument();
    next.text = DocumentText::read(*view->document());
    // Cleared before the model is told, so a sync requested from within that call finds nothing
    // left to do.
    unsyncedText = false;
    Log::line(QStringLiteral("🔴 syncContentToBinding: AFTER sync - attributedString length: %1")
                  .arg(next.text.length()));
    model->setRichDocument(next);
}

void RichTextEditor::insertAttachments(const QList<AttachmentInfo> &attachments)
{
    if (!model || model->isReadOnly() || attachments.isEmpty())
        return;
    // Registered before the placeholders are inserted, since the layout may ask for them at once.
    for (const AttachmentInfo &info : attachments)
        objects->add(info);
    QTextCursor cursor = view->textCursor();
    QTextCharFormat typing = cursor.charFormat();
    // The caret may stand on an attachment and carry its format. Without the object type and the
    // id removed, the line breaks below would become attachment objects too.
    typing.setObjectType(QTextFormat::NoObject);
    typing.clearProperty(AttachmentTextObject::idProperty);
    // Removing the selection and inserting all attachments make up one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (const AttachmentInfo &info : attachments) {
        // Each attachment gets a line of its own. Two of them dropped between "a" and "b" give the
        // lines a, first, empty, second, b.
        cursor.insertText(QStringLiteral("\n"), typing);
        cursor.insertText(
            QString(AttributedText::attachmentCharacter), AttachmentTextObject::format(info.id));
        cursor.insertText(QStringLiteral("\n"), typing);
    }
    cursor.endEditBlock();
    view->setTextCursor(cursor);
    RichTextDocument next = model->richDocument();
    for (const AttachmentInfo &info : attachments) {
        next.attachments.insert_or_assign(info.id, info);
        Log::line(QStringLiteral("📎 insertAttachment: Starting for (%1 characters), ID: %2")
                      .arg(info.filename.size())
                      .arg(info.id.toString(QUuid::WithoutBraces).toUpper()));
        model->addAttachment(info);
    }
    next.text = DocumentText::read(*view->document());
    // The edit above set this flag through contentsChanged(), but the whole text has just been
    // read, so no sync is due.
    unsyncedText = false;
    model->setRichDocument(next);
    Log::line(QStringLiteral("📎 insertAttachment: Final attachments count: %1")
                  .arg(next.attachments.size()));
}

// Gives the attachments of a text range in text order. It waits for their bytes and looks them up
// afterwards, so the returned records hold what was loaded; ids missing from the note's table are
// left out.
QList<AttachmentInfo> RichTextEditor::attachmentsIn(int from, int to) const
{
    QList<AttachmentInfo> out;
    if (!model)
        return out;
    const AttributedText piece = DocumentText::read(*view->document(), from, to);
    model->loadAttachmentBytesAndWait(piece.attachmentIds.values());
    const auto &table = model->richDocument().attachments;
    for (const QUuid &id : piece.attachmentIds) {
        const auto it = table.find(id);
        if (it != table.end())
            out.append(it->second);
    }
    return out;
}

// Expects a JSON object with "text" and "attachments", each record naming the position of its
// placeholder in that text. Like insertAttachments(), it registers the attachments first, edits in
// one undo step and writes the result to the model at once.
void RichTextEditor::pasteFragment(const QByteArray &json)
{
    if (!model || model->isReadOnly())
        return;
    const QJsonObject fragment = QJsonDocument::fromJson(json).object();
    const QString text = fragment.value(QStringLiteral("text")).toString();
    QHash<qsizetype, AttachmentInfo> byPosition;
    for (const QJsonValue &value : fragment.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject record = value.toObject();
        const qsizetype position = record.value(QStringLiteral("position")).toInteger(-1);
        // A missing position reads as -1. For a text of "a", placeholder, "b" only position 1 is
        // accepted: 0 and 2 hold letters, 3 lies past the end.
        if (position < 0 || position >= text.size()
            || text.at(position) != AttributedText::attachmentCharacter)
            continue;
        // New ids: the pasted copy is an attachment of its own, stored again.
        AttachmentInfo info = AttachmentInfo::make(
            QByteArray::fromBase64(record.value(QStringLiteral("data")).toString().toLatin1()),
            record.value(QStringLiteral("filename")).toString(),
            record.value(QStringLiteral("mimeType")).toString());
        // The record can turn the attachment into an image but never takes back a type that make()
        // chose.
        if (record.value(QStringLiteral("type")).toString() == QLatin1String("image"))
            info.type = AttachmentType::image;
        byPosition.insert(position, info);
    }
    AttributedText piece;
    // Positions refer to the fragment's text, so the loop walks that and not the growing piece. A
    // placeholder without an accepted record is dropped, which keeps objects without data out of
    // the note.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != AttributedText::attachmentCharacter)
            piece.append(QString(text.at(i)));
        else if (byPosition.contains(i))
            piece.appendAttachment(byPosition.value(i).id);
    }
    for (const AttachmentInfo &info : std::as_const(byPosition))
        objects->add(info);
    QTextCursor cursor = view->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    DocumentText::insert(cursor, piece);
    cursor.endEditBlock();
    view->setTextCursor(cursor);
    RichTextDocument next = model->richDocument();
    for (const AttachmentInfo &info : std::as_const(byPosition)) {
        next.attachments.insert_or_assign(info.id, info);
        model->addAttachment(info);
    }
    next.text = DocumentText::read(*view->document());
    unsyncedText = false;
    model->setRichDocument(next);
}

// Replaces the selection, if there is one, and leaves the caret behind the new text. The model
// learns of it through contentsChanged(), as with typing.
void RichTextEditor::insertTextAtSelection(const QString &text)
{
    if (!model || model->isReadOnly())
        return;
    QTextCursor cursor = view->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    view->setTextCursor(cursor);
}

// Leaves the new text selected, so it can be replaced again. The start is taken first because
// inserting collapses the selection: with start 4 and "hello", the range from 4 to 9 is selected.
void RichTextEditor::replaceSelection(const QString &text)
{
    if (!model || model->isReadOnly())
        return;
    QTextCursor cursor = view->textCursor();
    const int start = cursor.selectionStart();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(start + int(text.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
}

TextSelectionInfo RichTextEditor::currentSelectionInfo() const
{
    const QTextCursor cursor = view->textCursor();
    TextSelectionInfo info;
    info.hasSelection = cursor.hasSelection();
    if (info.hasSelection) {
        info.selectedText = cursor.selectedText();
        // Qt returns paragraph and line breaks in selected text as Unicode separators; callers get
        // plain newlines.
        info.selectedText.replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
            .replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    // A hidden view has no useful place on screen, so the rectangle stays at its default while the
    // text is still returned.
    if (!view->isVisible())
        return info;
    QTextCursor start = cursor;
    start.setPosition(cursor.selectionStart());
    QTextCursor end = cursor;
    end.setPosition(cursor.selectionEnd());
    // On one line this spans from the first caret position to the last; without a selection it is
    // just the caret. With a viewport 600 wide and a margin of 16, a selection over several lines
    // runs from 16 to 584.
    QRect box = view->cursorRect(start).united(view->cursorRect(end));
    // Over several lines the selection spans the text's full width.
    if (view->cursorRect(start).top() != view->cursorRect(end).top()) {
        const int margin = int(view->document()->documentMargin());
        box.setLeft(margin);
        box.setRight(view->viewport()->width() - margin);
    }
    info.selectionRect = QRect(view->viewport()->mapToGlobal(box.topLeft()), box.size());
    return info;
}

void RichTextEditor::openFind()
{
    Log::line(QStringLiteral("🔎 Find bar opened"));
    findRow->show();
    findField->setFocus();
    findField->selectAll();
}

// The search starts at the caret and selects what it finds, so repeated calls step through the
// matches. Upper and lower case are not told apart, since no flag asks for it.
void RichTextEditor::findNext(bool backwards)
{
    const QString needle = findField->text();
    if (needle.isEmpty())
        return;
    const QTextDocument::FindFlags flags
        = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (view->find(needle, flags))
        return;
    // Wrap around once.
    QTextCursor wrap(view->document());
    if (backwards)
        wrap.movePosition(QTextCursor::End);
    // Forward the second search starts at the top, backwards at the end, so a match on the other
    // side of the caret is found too.
    view->setTextCursor(wrap);
    view->find(needle, flags);
}

// Watches the viewport for paints and the find field for keys. Paint events are passed on, and the
// work they trigger is queued so that it starts only after the paint has returned.
bool RichTextEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Images decode once the text is on screen: the decoders would take the cores its first
    // frame needs.
    if (watched == view->viewport() && event->type() == QEvent::Paint
        && objects->hasQueuedDecodes())
        QMetaObject::invokeMethod(
            objects, [decoder = objects] { decoder->startDecodes(); }, Qt::QueuedConnection);
    if (watched == view->viewport() && event->type() == QEvent::Paint && readAheadAfterPaint) {
        // Cleared at once, so each content switch causes one read-ahead, however often the view
        // repaints.
        readAheadAfterPaint = false;
        QMetaObject::invokeMethod(this, &RichTextEditor::readImagesAhead, Qt::QueuedConnection);
    }
    if (watched == findField && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return searches forward, Shift+Return backwards. Returning true keeps the key from
            // the field.
            findNext(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            findRow->hide();
            view->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The values are matched by position: background, border, text and muted text must stay in the
// order of CardColors.
AttachmentTextObject::CardColors RichTextEditor::cardColors(const Theme &theme)
{
    return {theme.bgColor.muted, theme.borderColor.default_, theme.fgColor.default_,
        theme.fgColor.muted};
}

// Also called at the end of the constructor for the first colours. Font and margin go to the
// current document only; switchContent() carries them on to the next.
void RichTextEditor::themeChanged()
{
    const Theme &current = theme();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, current.bgColor.default_);
    palette.setColor(QPalette::Window, current.bgColor.default_);
    palette.setColor(QPalette::Text, current.fgColor.default_);
    palette.setColor(QPalette::Highlight, current.selection.bgColor);
    // The selection is a light tint: Qt's white selected text would all but vanish on it.
    palette.setColor(QPalette::HighlightedText, current.fgColor.default_);
    view->setPalette(palette);
    view->viewport()->setPalette(palette);
    QFont font = current.typography().bodyMedium().font();
    view->document()->setDefaultFont(font);
    view->document()->setDocumentMargin(current.spacing().medium);
    objects->setCardColors(cardColors(current));
    view->viewport()->update();
}
