#include "HaldenKit/Components/RowTextCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace HUI {

RowTextCache::RowTextCache(int capacity) : capacity(capacity) {}

RowTextCache::~RowTextCache() = default;

const RowTextCache::Line &RowTextCache::line(
    QPainter &painter, int width, const QString &text, Qt::TextElideMode mode)
{
    const QFont &font = painter.font();
    const Qt::LayoutDirection direction = painter.layoutDirection();
    const auto found = lines.find(text);
    if (found != lines.end() && found->second.width == width && found->second.mode == mode
        && found->second.direction == direction && found->second.font == font) {
        return found->second;
    }
    if (found == lines.end() && int(lines.size()) >= capacity) {
        lines.clear();
    }
    QString shown = painter.fontMetrics().elidedText(text, mode, width);
    // As drawText lays out a single line.
    for (QChar &c : shown) {
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            c = u' ';
        }
    }
    auto layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    if (QTextLine first = layout->createLine(); first.isValid()) {
        first.setLineWidth(0x01000000);
        first.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    Line &entry = lines[text];
    entry.font = font;
    entry.width = width;
    entry.direction = direction;
    entry.mode = mode;
    entry.layout = std::move(layout);
    return entry;
}

void RowTextCache::draw(QPainter &painter, const QRectF &box, const QString &text, Qt::TextElideMode mode)
{
    // Texts with length variants take Qt's own path, which picks among them.
    if (text.contains(QChar(0x9c))) {
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(text, mode, int(box.width())));
        return;
    }
    const QTextLayout &layout = *line(painter, int(box.width()), text, mode).layout;
    if (layout.lineCount() == 0 || layout.text().isEmpty()) {
        return;
    }
    const QTextLine shaped = layout.lineAt(0);
    const bool rightToLeft = painter.layoutDirection() == Qt::RightToLeft;
    const double height = shaped.height();
    const double top = (box.height() - height) / 2;
    const double left = rightToLeft ? box.width() - shaped.horizontalAdvance() : 0;
    const QRectF bounds(box.x() + (rightToLeft ? box.width() - shaped.naturalTextWidth() : 0),
        box.y() + top, shaped.naturalTextWidth(), height);
    const bool clip = !box.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    shaped.draw(&painter, QPointF(box.x() + left, box.y() + top));
    if (clip) {
        painter.restore();
    }
}

} // namespace HUI
