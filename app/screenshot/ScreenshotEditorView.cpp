#include "app/screenshot/ScreenshotEditorView.h"

#include "HaldenKit/Theme/Theme.h"
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/EditorFooter.h"
#include "app/screenshot/EditorToolbar.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>

ScreenshotEditorView::ScreenshotEditorView(ScreenshotSession &session, QWidget *parent)
    : HUI::ThemedWidget(parent)
{
    setObjectName(QStringLiteral("ScreenshotEditorView"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    top = new EditorToolbar(session, this);
    column->addWidget(top);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    drawing = new AnnotationCanvasView(&session, this);
    drawing->setMaximumWidth(1600);
    drawing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    middle->addStretch(0);
    middle->addWidget(drawing, 1);
    middle->addStretch(0);
    column->addLayout(middle, 1);

    bottom = new EditorFooter(session, this);
    column->addWidget(bottom);

    // Tab follows creation order: the toolbar's controls, the canvas, then "Copy".
    themeChanged();
}

void ScreenshotEditorView::themeChanged()
{
    const Theme &t = theme();
    // The outline lies inside the shape: the strips and the canvas start within it.
    const int line = qCeil(t.size().borderWidth.thin);
    layout()->setContentsMargins(line, line, line, line);
    const int strip = qRound(t.size().control.large.size);
    top->setFixedHeight(strip - line);
    bottom->setFixedHeight(strip - line);
    drawing->setBackgroundColor(t.bgColor.muted.toQColor());
    update();
}

QPainterPath ScreenshotEditorView::shape() const
{
    const qreal radius = theme().size().borderRadius.large;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    return path;
}

namespace {
// The rounded surface with its outline, filling the box.
void paintSurface(QPainter &painter, const QRectF &box, qreal radius, qreal line,
    const QColor &fill, const QColor &outline)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(QPen(outline, line));
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(inner, radius - line / 2, radius - line / 2);
}
} // namespace

void ScreenshotEditorView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const qreal radius = t.size().borderRadius.large;
    const qreal line = t.size().borderWidth.thin;
    const QColor fill = t.bgColor.default_.toQColor();
    const QColor outline = t.borderColor.default_.toQColor();
    const QRect all = rect();
    const int corner = qCeil(radius + line);
    if (all.width() < 2 * corner || all.height() < 2 * corner) {
        paintSurface(painter, QRectF(all), radius, line, fill, outline);
        return;
    }
    // Only the corners are curved. A path the size of the window costs the rasterizer every
    // one of its rows, twice (fill and outline), which at 3640 × 2080 was most of the editor's
    // first frame; a rounded square twice the corner's size, laid on the same corner, draws the
    // same pixels within it, and the rest is plain rectangles.
    const QRegion region = event->region();
    const QSize twice(2 * corner, 2 * corner);
    QRegion corners;
    for (const QPoint &at : {all.topLeft(), QPoint(all.right() + 1 - corner, all.top()),
             QPoint(all.left(), all.bottom() + 1 - corner),
             QPoint(all.right() + 1 - corner, all.bottom() + 1 - corner)}) {
        const QRect square(at, QSize(corner, corner));
        corners += square;
        if (!region.intersects(square)) {
            continue;
        }
        const QPoint origin(at.x() == all.left() ? all.left() : all.right() + 1 - 2 * corner,
            at.y() == all.top() ? all.top() : all.bottom() + 1 - 2 * corner);
        painter.save();
        painter.setClipRect(square, Qt::IntersectClip);
        paintSurface(painter, QRectF(QRect(origin, twice)), radius, line, fill, outline);
        painter.restore();
    }
    for (const QRect &area : region - corners) {
        painter.fillRect(area, fill);
    }
    // The outline's straight runs, where the pen of the rounded path lies.
    const qreal w = all.width();
    const qreal h = all.height();
    for (const QRectF &run :
        {QRectF(corner, 0, w - 2 * corner, line), QRectF(corner, h - line, w - 2 * corner, line),
            QRectF(0, corner, line, h - 2 * corner),
            QRectF(w - line, corner, line, h - 2 * corner)}) {
        if (region.intersects(run.toAlignedRect())) {
            painter.fillRect(run, outline);
        }
    }
}
