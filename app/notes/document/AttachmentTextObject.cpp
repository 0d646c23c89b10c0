#include "app/notes/document/AttachmentTextObject.h"

#include "HaldenKit/Components/Icon.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QtConcurrent>

namespace {

// Decoding a hostile image must not allocate without bound.
constexpr int decodeAllocationLimitMb = 256;

// The image's size as shown upright; invalid when its header cannot be read.
QSize uprightSize(QImageReader &reader)
{
    QSize size = reader.size();
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

QImage decodeShown(const QByteArray &data, const QSizeF &shown, qreal pixelRatio)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(decodeAllocationLimitMb);
    const QSize size = uprightSize(reader);
    if (!size.isValid())
        return {};
    const QSize pixels = (shown * pixelRatio).toSize().boundedTo(size);
    // The reader scales before rotating: give it the unrotated target.
    QSize target = pixels;
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        target.transpose();
    reader.setScaledSize(target);
    QImage image = reader.read();
    if (!image.isNull())
        image.setDevicePixelRatio(qreal(image.width()) / shown.width());
    return image;
}

} // namespace

AttachmentTextObject::AttachmentTextObject(QObject *parent) : QObject(parent)
{
}

void AttachmentTextObject::install(QTextDocument *document)
{
    this->document = document;
    document->documentLayout()->registerHandler(objectType, this);
}

void AttachmentTextObject::clear()
{
    entries.clear();
    decodesInFlight -= int(queued.size());
    queued.clear();
    ++generation;
}

QSizeF AttachmentTextObject::shownSize(const QSizeF &imageSize)
{
    if (imageSize.width() <= 0)
        return imageSize;
    const double scale = std::min(maxImageWidth / imageSize.width(), 1.0);
    return imageSize * scale;
}

QSize AttachmentTextObject::headerSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = uprightSize(reader);
    return size.isValid() && size.width() > 0 && size.height() > 0 ? size : QSize();
}

void AttachmentTextObject::add(const AttachmentInfo &info)
{
    Entry entry;
    if (info.type == AttachmentType::image && !info.unreadable) {
        // Only the header here: the pixels are decoded off the GUI thread.
        const QSize size = info.pending ? info.pending->imageSize : headerSize(info.data);
        // Without its bytes, an image whose first bytes did not tell its size holds a card's
        // room until they come.
        entry.isImage = size.isValid() || info.pending;
        entry.waitingForBytes = info.pending.has_value();
        entry.shown = size.isValid() ? shownSize(size) : QSizeF(cardSize);
    }
    if (!entry.isImage)
        entry.shown = cardSize;
    // The card shows the byte count only; the bytes stay with the document's record.
    entry.card = {info.type, info.filename, info.byteCount(), info.unreadable};
    const auto previous = entries.constFind(info.id);
    const bool moves = previous != entries.constEnd() && previous->shown != entry.shown;
    if (previous != entries.constEnd()) {
        entry.placeholderAt = previous->placeholderAt;
        entry.bytesAsked = previous->bytesAsked;
    }
    entries.insert(info.id, entry);
    if (moves)
        relayout(info.id);
    if (!entry.isImage || entry.waitingForBytes)
        return;
    ++decodesInFlight;
    queued.append({info.id, info.data, entry.shown});
}

int AttachmentTextObject::pendingDecodes() const
{
    int waiting = 0;
    for (const Entry &entry : entries)
        waiting += entry.waitingForBytes ? 1 : 0;
    return decodesInFlight + waiting;
}

void AttachmentTextObject::relayout(const QUuid &id)
{
    if (!document)
        return;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (findAttachmentId(it.fragment().charFormat()) == id)
                document->markContentsDirty(it.fragment().position(), it.fragment().length());
}

void AttachmentTextObject::startDecodes()
{
    for (Decode &decode : queued)
        QtConcurrent::run([data = std::move(decode.data), shown = decode.shown,
                              ratio = pixelRatio] {
            return decodeShown(data, shown, ratio);
        }).then(this, [this, id = decode.id, forGeneration = generation](const QImage &image) {
            decoded(id, forGeneration, image);
        });
    queued.clear();
}

void AttachmentTextObject::decoded(const QUuid &id, quint64 forGeneration, const QImage &image)
{
    --decodesInFlight;
    const auto it = entries.find(id);
    if (forGeneration != generation || it == entries.end() || !it->isImage)
        return;
    if (image.isNull()) {
        // A header that read but pixels that did not: shown as a card, which is another size.
        it->isImage = false;
        const bool moves = it->shown != QSizeF(cardSize);
        it->shown = cardSize;
        if (moves)
            relayout(id);
        else if (it->placeholderAt.isValid())
            emit imageDecoded(it->placeholderAt);
        return;
    }
    it->image = image;
    if (it->placeholderAt.isValid())
        emit imageDecoded(it->placeholderAt);
}

QTextCharFormat AttachmentTextObject::format(const QUuid &id)
{
    QTextCharFormat format;
    format.setObjectType(objectType);
    format.setProperty(idProperty, id.toString(QUuid::WithoutBraces));
    return format;
}

std::optional<QUuid> AttachmentTextObject::findAttachmentId(const QTextCharFormat &format)
{
    if (format.objectType() != objectType)
        return std::nullopt;
    const QUuid id = QUuid::fromString(format.property(idProperty).toString());
    if (id.isNull())
        return std::nullopt;
    return id;
}

void AttachmentTextObject::paintCard(
    QPainter &painter, const QPointF &origin, const Card &info, const CardColors &colors)
{
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(1, 1, 198, 42), 6, 6);
    painter.fillPath(card, colors.background);
    painter.setPen(QPen(colors.border, 1));
    painter.drawPath(card);

    const QString symbol = info.unreadable ? QStringLiteral("exclamationmark.triangle")
        : info.type == AttachmentType::pdf ? QStringLiteral("doc.richtext")
                                           : QStringLiteral("doc");
    HUI::paintSymbol(painter, QRectF(12, 10, 24, 24), symbol, 24, colors.name);

    QFont nameFont = painter.font();
    nameFont.setPixelSize(13);
    nameFont.setWeight(QFont::Medium);
    painter.setFont(nameFont);
    painter.setPen(colors.name);
    const QString name = info.unreadable ? QStringLiteral("Unreadable attachment") : info.filename;
    const QRectF nameRect(44, 4, 144, 18);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(name, Qt::ElideMiddle, nameRect.width()));

    QFont sizeFont = nameFont;
    sizeFont.setPixelSize(11);
    sizeFont.setWeight(QFont::Normal);
    painter.setFont(sizeFont);
    painter.setPen(colors.size);
    // An unreadable blob has no size to tell: its name says which one it was.
    const QRectF detailRect(44, 24, 144, 14);
    const QString detail = info.unreadable
        ? QFontMetricsF(sizeFont).elidedText(info.filename, Qt::ElideMiddle, detailRect.width())
        : QLocale().formattedDataSize(info.bytes, 1, QLocale::DataSizeSIFormat);
    painter.drawText(detailRect, Qt::AlignLeft | Qt::AlignVCenter, detail);
    painter.restore();
}

QSizeF AttachmentTextObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const std::optional<QUuid> id = findAttachmentId(format.toCharFormat());
    if (!id)
        return {};
    const auto it = entries.constFind(*id);
    // Not known yet: room for a card, so the text does not jump much once it is.
    return it == entries.constEnd() ? QSizeF(cardSize) : it->shown;
}

void AttachmentTextObject::drawObject(
    QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const std::optional<QUuid> id = findAttachmentId(format.toCharFormat());
    if (!id)
        return;
    const auto it = entries.find(*id);
    if (it == entries.end()) {
        painter->fillRect(rect, cardColors.background);
        return;
    }
    if (it->isImage && it->image.isNull()) {
        painter->fillRect(rect, cardColors.background);
        it->placeholderAt = rect;
        if (it->waitingForBytes && !it->bytesAsked) {
            it->bytesAsked = true;
            if (wantsBytes)
                wantsBytes(*id);
        }
    } else if (it->isImage)
        painter->drawImage(rect, it->image);
    else
        paintCard(*painter, rect.topLeft(), it->card, cardColors);
}
