#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <unordered_map>

class QPainter;
class QTextLayout;

namespace HUI {

// The shaped lines of texts a list draws again and again, its rows' labels. Shaping and eliding
// are most of what a row of text costs to paint, and a list narrowed by typing mostly shows rows
// it showed a key before. draw() puts down the pixels of
//   painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
//       painter.fontMetrics().elidedText(text, mode, int(box.width())))
// shaping the text only the first time it is drawn at that width, in that font and direction.
class RowTextCache
{
public:
    explicit RowTextCache(int capacity = 512);
    ~RowTextCache();
    RowTextCache(const RowTextCache &) = delete;
    RowTextCache &operator=(const RowTextCache &) = delete;

    void draw(QPainter &painter, const QRectF &box, const QString &text, Qt::TextElideMode mode);
    int size() const { return int(lines.size()); }

private:
    struct Line
    {
        QFont font;
        int width = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::TextElideMode mode = Qt::ElideRight;
        std::unique_ptr<QTextLayout> layout;
    };
    const Line &line(QPainter &painter, int width, const QString &text, Qt::TextElideMode mode);

    int capacity;
    std::unordered_map<QString, Line> lines;
};

} // namespace HUI
