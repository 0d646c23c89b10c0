/*
 * Paints the icons at run time with QPainter. Each public function passes a drawing lambda to
 * drawn(), which runs it once per pixel size on a transparent canvas and gathers the pixmaps in
 * one QIcon. The lambdas work in fractions of the size they receive, so one description of a shape
 * serves every size.
 */
#include "app/shell/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon drawn(const std::function<void(QPainter &, double)> &draw)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 44, 64}) {
        QPixmap pixmap = canvas(size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, double(size));
        // Painting has to end before the pixmap is shared with the icon, because a pixmap should
        // not be copied while a painter is active on it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QColor glyphColor(bool darkPanel)
{
    return darkPanel ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x24, 0x29, 0x2F);
}

} // namespace

QIcon StatusIcons::waveform(bool darkPanel)
{
    const QColor color = glyphColor(darkPanel);
    return drawn([color](QPainter &painter, double size) {
        static const double heights[] {0.30, 0.62, 0.86, 0.50, 0.72, 0.36};
        const int bars = int(std::size(heights));
        // Dividing by one more than the bar count leaves equal margins: at size 64 the step is
        // about 9.14 and bar centres run from 9.14 to 54.86.
        const double step = size / (bars + 1);
        // The floor matters at size 16, where 0.55 of the step is only about 1.26 pixels.
        const double width = std::max(1.5, step * 0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int i = 0; i < bars; ++i) {
            const double height = size * heights[i];
            const double x = step * (i + 1) - width / 2;
            painter.drawRoundedRect(
                QRectF(x, (size - height) / 2, width, height), width / 2, width / 2);
        }
    });
}

QIcon StatusIcons::warningTriangle(bool darkPanel)
{
    // Only the exclamation mark follows the panel; the triangle has the same fill on both.
    const QColor mark = darkPanel ? QColor(0x1F, 0x23, 0x28) : QColor(0xFF, 0xFF, 0xFF);
    return drawn([mark](QPainter &painter, double size) {
        QPainterPath triangle;
        triangle.moveTo(size / 2, size * 0.08);
        triangle.lineTo(size * 0.96, size * 0.90);
        triangle.lineTo(size * 0.04, size * 0.90);
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(0xD2, 0x99, 0x22));
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        const double w = size * 0.11;
        painter.drawRoundedRect(
            QRectF(size / 2 - w / 2, size * 0.34, w, size * 0.30), w / 2, w / 2);
        painter.drawEllipse(QPointF(size / 2, size * 0.76), w * 0.62, w * 0.62);
    });
}
