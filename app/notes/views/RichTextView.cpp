#include "app/notes/views/RichTextView.h"

#include "app/notes/document/AttachmentTextObject.h"
#include "app/notes/document/DocumentText.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QtConcurrent>

namespace {

constexpr int decodeAllocationLimitMb = 256;
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QString gnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");

QStringList localFiles(const QMimeData *source)
{
    QList<QUrl> urls = source->urls();
    if (urls.isEmpty() && source->hasFormat(gnomeCopiedFiles)) {
        // "copy" or "cut", then one URL a line.
        const QList<QByteArray> lines = source->data(gnomeCopiedFiles).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines.at(i).trimmed().isEmpty())
                urls.append(QUrl::fromEncoded(lines.at(i).trimmed()));
    }
    QStringList paths;
    for (const QUrl &url : urls) {
        // Remote locations are never fetched; one of them makes the list no file list.
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

// The image data on the clipboard or in a drag, PNG first: (bytes, MIME type).
std::optional<std::pair<QByteArray, QString>> imageData(const QMimeData *source)
{
    if (source->hasFormat(QStringLiteral("image/png"))) {
        const QByteArray data = source->data(QStringLiteral("image/png"));
        if (data.startsWith(pngSignature))
            return std::pair {data, QStringLiteral("image/png")};
    }
    if (source->hasFormat(QStringLiteral("image/tiff")))
        return std::pair {source->data(QStringLiteral("image/tiff")), QStringLiteral("image/tiff")};
    for (const QString &format : source->formats())
        if (format.startsWith(QLatin1String("image/")) && format != QLatin1String("image/png"))
            return std::pair {source->data(format), format};
    return std::nullopt;
}

struct Imported
{
    QList<AttachmentInfo> attachments;
    QStringList errors;
};

Imported readFiles(const QStringList &paths)
{
    Imported out;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        const auto refuse = [&](const QString &why) {
            out.errors.append(QStringLiteral("Failed to add attachment: \"%1\" %2").arg(name, why));
        };
        // A FIFO or device would block the read or never end.
        if (!info.exists())
            refuse(QStringLiteral("does not exist"));
        else if (!info.isFile())
            refuse(QStringLiteral("is not a regular file"));
        else if (info.size() > RichTextView::maxAttachmentBytes)
            refuse(QStringLiteral("is larger than 50 MB"));
        else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                refuse(QStringLiteral("cannot be read: ") + file.errorString());
                continue;
            }
            QByteArray data = file.read(RichTextView::maxAttachmentBytes + 1);
            if (data.size() > RichTextView::maxAttachmentBytes) {
                refuse(QStringLiteral("is larger than 50 MB"));
                continue;
            }
            out.attachments.append(AttachmentInfo::make(std::move(data), name, mimeTypeFor(name)));
        }
    }
    return out;
}

// PNG data as it is; anything else decoded (with a limit) and written as PNG, so the record's
// name and type are true. Undecodable data stays as it is.
AttachmentInfo imageRecord(QByteArray data, const QString &mimeType, const QString &filename)
{
    if (mimeType != QLatin1String("image/png") || !data.startsWith(pngSignature)) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(decodeAllocationLimitMb);
        const QImage image = reader.read();
        if (image.isNull())
            return AttachmentInfo::make(std::move(data), filename, mimeType);
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        QImageWriter(&out, "png").write(image);
        data = png;
    }
    return AttachmentInfo::make(std::move(data), filename, QStringLiteral("image/png"));
}

// Reads no resource at all: pasted HTML must not make the editor open files or addresses.
class InertHtmlDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

RichTextView::RichTextView(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

bool RichTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return !localFiles(source).isEmpty() || imageData(source).has_value()
        || source->hasFormat(QStringLiteral("application/pdf"))
        || source->hasFormat(fragmentMimeType) || source->hasHtml()
        || QTextEdit::canInsertFromMimeData(source);
}

void RichTextView::dragEnterEvent(QDragEnterEvent *event)
{
    QTextEdit::dragEnterEvent(event);
    if (canInsertFromMimeData(event->mimeData()))
        event->acceptProposedAction();
}

void RichTextView::dragMoveEvent(QDragMoveEvent *event)
{
    QTextEdit::dragMoveEvent(event);
    if (canInsertFromMimeData(event->mimeData()))
        event->acceptProposedAction();
}

void RichTextView::dropEvent(QDropEvent *event)
{
    // Moving text inside the editor is Qt's own (it removes the dragged selection).
    if (event->source() == this || event->source() == viewport()) {
        QTextEdit::dropEvent(event);
        return;
    }
    if (isReadOnly() || !canInsertFromMimeData(event->mimeData()))
        return;
    dropMimeData(event->mimeData(), event->position().toPoint());
    event->acceptProposedAction();
}

void RichTextView::dropMimeData(const QMimeData *source, const QPoint &viewportPosition)
{
    // Drops land where they were dropped, not at the caret.
    setTextCursor(cursorForPosition(viewportPosition));
    dropping = true;
    insertFromMimeData(source);
    dropping = false;
}

void RichTextView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    const QStringList files = localFiles(source);
    const auto image = imageData(source);
    const bool pdf = source->hasFormat(QStringLiteral("application/pdf"));
    if (dropping) {
        if (!files.isEmpty())
            return importFiles(files);
        if (image)
            return importImageData(image->first, image->second, QStringLiteral("image.png"));
        if (pdf) {
            if (insertAttachments)
                insertAttachments(
                    {AttachmentInfo::make(source->data(QStringLiteral("application/pdf")),
                        QStringLiteral("document.pdf"), QStringLiteral("application/pdf"))});
            return;
        }
    } else {
        if (image)
            return importImageData(image->first, image->second, QStringLiteral("pasted-image.png"));
        if (!files.isEmpty())
            return importFiles(files);
    }
    if (source->hasFormat(fragmentMimeType) && pasteFragment)
        return pasteFragment(source->data(fragmentMimeType));
    if (source->hasHtml())
        return insertHtml(source->html());
    if (source->hasText()) {
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        cursor.insertText(source->text());
        cursor.endEditBlock();
        setTextCursor(cursor);
    }
}

void RichTextView::importFiles(const QStringList &paths)
{
    const QTextCursor at = textCursor();
    ++importsInFlight;
    QtConcurrent::run([paths] {
        return readFiles(paths);
    }).then(this, [this, at](const Imported &imported) {
        --importsInFlight;
        if (!imported.attachments.isEmpty() && insertAttachments) {
            setTextCursor(at);
            insertAttachments(imported.attachments);
        }
        for (const QString &error : imported.errors)
            if (reportError)
                reportError(error);
        emit importsFinished();
    });
}

void RichTextView::importImageData(
    const QByteArray &data, const QString &mimeType, const QString &filename)
{
    if (data.size() > maxAttachmentBytes) {
        if (reportError)
            reportError(QStringLiteral("Failed to add attachment: \"%1\" is larger than 50 MB")
                            .arg(filename));
        return;
    }
    const QTextCursor at = textCursor();
    ++importsInFlight;
    QtConcurrent::run([data, mimeType, filename] {
        return imageRecord(data, mimeType, filename);
    }).then(this, [this, at](const AttachmentInfo &record) {
        --importsInFlight;
        if (insertAttachments) {
            setTextCursor(at);
            insertAttachments({record});
        }
        emit importsFinished();
    });
}

void RichTextView::insertHtml(const QString &html)
{
    InertHtmlDocument parsed;
    parsed.setHtml(html);
    QTextCursor cursor = textCursor();
    QTextCharFormat typing = cursor.charFormat();
    typing.setObjectType(QTextFormat::NoObject);
    typing.clearProperty(AttachmentTextObject::idProperty);
    QList<AttachmentInfo> images;
    cursor.beginEditBlock();
    bool first = true;
    for (QTextBlock block = parsed.begin(); block.isValid(); block = block.next()) {
        if (!first)
            cursor.insertBlock();
        first = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                // Only inline data: anything else would be a read or a fetch.
                if (name.startsWith(QLatin1String("data:image/"))) {
                    const qsizetype comma = name.indexOf(QLatin1Char(','));
                    const QString header = name.mid(5, comma - 5);
                    if (comma > 0 && header.endsWith(QLatin1String(";base64"))) {
                        const QByteArray bytes
                            = QByteArray::fromBase64(name.mid(comma + 1).toLatin1());
                        if (bytes.size() <= maxAttachmentBytes)
                            images.append(imageRecord(bytes, header.section(QLatin1Char(';'), 0, 0),
                                QStringLiteral("pasted-image.png")));
                    }
                }
                continue;
            }
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, QLatin1Char('\n'));
            text.remove(QChar::ObjectReplacementCharacter);
            cursor.insertText(text, typing);
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    if (!images.isEmpty() && insertAttachments)
        insertAttachments(images);
}

QMimeData *RichTextView::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    const QTextCursor cursor = textCursor();
    QString text = cursor.selection().toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(QChar::ObjectReplacementCharacter);
    data->setText(text);
    if (attachmentsIn) {
        // The fragment: the text with its attachments' records, so a paste can store them again.
        const AttributedText piece
            = DocumentText::read(*document(), cursor.selectionStart(), cursor.selectionEnd());
        QHash<QUuid, AttachmentInfo> known;
        for (const AttachmentInfo &info :
            attachmentsIn(cursor.selectionStart(), cursor.selectionEnd()))
            known.insert(info.id, info);
        QJsonArray records;
        for (auto it = piece.attachmentIds.cbegin(); it != piece.attachmentIds.cend(); ++it) {
            const auto record = known.constFind(it.value());
            if (record == known.constEnd() || record->unreadable)
                continue;
            records.append(QJsonObject {{QStringLiteral("position"), qint64(it.key())},
                {QStringLiteral("filename"), record->filename},
                {QStringLiteral("mimeType"), record->mimeType},
                {QStringLiteral("type"), attachmentTypeName(record->type)},
                {QStringLiteral("data"), QString::fromLatin1(record->data.toBase64())}});
        }
        const QJsonObject fragment {
            {QStringLiteral("text"), piece.text}, {QStringLiteral("attachments"), records}};
        data->setData(fragmentMimeType, QJsonDocument(fragment).toJson(QJsonDocument::Compact));
    }
    return data;
}
