#pragma once

#include "app/notes/document/AttachmentInfo.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTextObjectInterface>

#include <functional>

class QTextCursor;
class QTextDocument;

// An attachment inside the editor's QTextDocument: one U+FFFC whose character format carries
// the attachment's id, drawn as its image (at most 400 wide, never enlarged) or as a file card.
// Images are decoded on the thread pool; until then their place shows a plain placeholder of
// the final size, read from the image's header, so the text does not move. An attachment whose
// bytes are still in the note file asks for them once its placeholder is drawn.
class AttachmentTextObject
    : public QObject
    , public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int objectType = QTextFormat::UserObject + 1;
    static constexpr int idProperty = QTextFormat::UserProperty + 1;
    static constexpr int maxImageWidth = 400;
    static inline const QSize cardSize {200, 44};

    struct CardColors
    {
        QColor background;
        QColor border;
        QColor name;
        QColor size;
    };

    // What a file card shows.
    struct Card
    {
        AttachmentType type = AttachmentType::file;
        QString filename;
        qint64 bytes = 0;
        bool unreadable = false;
    };

    explicit AttachmentTextObject(QObject *parent = nullptr);

    // Registers this handler on the document's layout (again after a layout change).
    void install(QTextDocument *document);
    void setCardColors(const CardColors &colors) { cardColors = colors; }
    void setDevicePixelRatio(qreal ratio) { pixelRatio = ratio; }

    // Makes the attachment drawable: an image is decoded at its shown size in the background,
    // once startDecodes() is called. Adding an id again (its bytes came) replaces its entry.
    void add(const AttachmentInfo &info);
    bool hasQueuedDecodes() const { return !queued.isEmpty(); }
    void startDecodes();
    // Drops every entry; decodes still running for them are ignored when they finish.
    void clear();
    // Queued and running, and images still waiting for their bytes.
    int pendingDecodes() const;
    bool contains(const QUuid &id) const { return entries.contains(id); }
    // Called while painting, once per attachment, when an image waiting for its bytes is drawn.
    std::function<void(const QUuid &)> wantsBytes;

    static QTextCharFormat format(const QUuid &id);
    // The id in the character format at the character before position (a QTextCursor reads
    // the format to the left); none for anything else.
    static std::optional<QUuid> findAttachmentId(const QTextCharFormat &format);

    // The shown size of an image of that size.
    static QSizeF shownSize(const QSizeF &imageSize);
    // The upright size an image's first bytes give; invalid when they do not tell.
    static QSize headerSize(const QByteArray &bytes);
    // The card as the editor draws it, y-down, into painter at origin.
    static void paintCard(
        QPainter &painter, const QPointF &origin, const Card &card, const CardColors &colors);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
        const QTextFormat &format) override;

signals:
    // A decoded image replaces the placeholder last drawn there (document coordinates). An
    // image never drawn yet needs no repaint and gives no signal.
    void imageDecoded(const QRectF &placeholder);

private:
    struct Entry
    {
        Card card;
        QImage image;
        QSizeF shown;
        bool isImage = false;
        bool waitingForBytes = false;
        bool bytesAsked = false;
        QRectF placeholderAt;
    };

    struct Decode
    {
        QUuid id;
        QByteArray data;
        QSizeF shown;
    };

    void decoded(const QUuid &id, quint64 forGeneration, const QImage &image);
    // The attachment's characters are laid out again: its size changed.
    void relayout(const QUuid &id);

    QHash<QUuid, Entry> entries;
    QList<Decode> queued;
    QPointer<QTextDocument> document;
    quint64 generation = 0;
    int decodesInFlight = 0;
    CardColors cardColors;
    qreal pixelRatio = 1;
};
