#include "app/screenshot/ScreenshotEditorView.h"

#include "HaldenKit/Theme/Theme.h"
#include "app/screenshot/AnnotationCanvasView.h"
#include "app/screenshot/EditorFooter.h"
#include "app/screenshot/EditorToolbar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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

void ScreenshotEditorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const qreal radius = t.size().borderRadius.large;
    const qreal line = t.size().borderWidth.thin;
    painter.setPen(Qt::NoPen);
    painter.setBrush(t.bgColor.default_.toQColor());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setPen(QPen(t.borderColor.default_.toQColor(), line));
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.drawRoundedRect(inner, radius - line / 2, radius - line / 2);
}
