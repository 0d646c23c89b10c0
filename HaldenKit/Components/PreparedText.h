#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace HUI {

// A text laid out once for a font, a line width and QPainter::drawText's flags, that measures
// as QFontMetrics::boundingRect and draws as QPainter::drawText would, pixel for pixel. A widget
// that measures its text for its height and then paints it shapes it once instead of twice, and
// a text asked for again soon (a search result that moved to another row one key later) is not
// shaped at all.
//
//   const auto title = HUI::PreparedText::get(name, font, width, Qt::TextWordWrap);
//   const int height = title->boundingRect(QRect(0, 0, width, 1 << 20)).height();
//   ... in paintEvent: painter.setPen(colour); title->draw(painter, rect);
//
// Left-to-right texts aligned left or centred take the kept layout; others (right or justified
// alignment, mnemonics, tabs kept as tabs, a right-to-left direction) go through Qt's own calls.
class PreparedText
{
public:
    // The shared copy for these values: made on the first call, kept for the next few hundred
    // texts. `width` is the rectangle's width the text will wrap to (ignored without wrapping).
    static std::shared_ptr<const PreparedText> get(const QString &text, const QFont &font,
        int width, int flags, Qt::LayoutDirection direction = Qt::LeftToRight);

    PreparedText(const QString &text, const QFont &font, int width, int flags,
        Qt::LayoutDirection direction);
    PreparedText(const PreparedText &) = delete;
    PreparedText &operator=(const PreparedText &) = delete;

    const QString &text() const { return source; }
    const QFont &font() const { return typeface; }
    // As QFontMetrics(font()).boundingRect(rect, flags, text()); the rectangle is as wide as the
    // one the text was prepared for.
    QRect boundingRect(const QRect &rect) const;
    // As painter.drawText(rect, flags, text()) with font() as the painter's font, in the
    // painter's pen.
    void draw(QPainter &painter, const QRect &rect) const;
    // A label's one line: prepared without wrapping, measured by advance() and drawn by drawLine().
    static std::shared_ptr<const PreparedText> line(const QString &text, const QFont &font);
    // As QFontMetricsF(font()).horizontalAdvance(text()).
    qreal advance() const;
    // As painter.drawText(baseline, text()) with font() as the painter's font, in its pen.
    void drawLine(QPainter &painter, const QPointF &baseline) const;
    // One left-to-right line without breaks, tabs or right-to-left letters, that the kept
    // layout draws: the case where draw() needs no eliding or bidirectional handling of Qt's.
    bool isPlainLine() const { return plainLine && layout.lineCount() == 1; }

private:
    int linesWithin(qreal rectHeight) const;
    QRectF bounds(const QRectF &rect, int lines) const;

    QString source;
    QFont typeface;
    int flags;
    Qt::LayoutDirection direction;
    // False: Qt's own drawText and boundingRect do the work.
    bool kept = false;
    // One left-to-right line that the kept layout shapes as a plain advance and drawText on a
    // baseline do (no breaks, tabs or returns, no right-to-left letters); the rest is Qt's.
    bool plainLine = false;
    QTextLayout layout;
    qreal width = 0;
    qreal height = 0;
};

} // namespace HUI
