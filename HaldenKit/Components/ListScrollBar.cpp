#include "HaldenKit/Components/ListScrollBar.h"

#include "HaldenKit/Components/ScrollBarStyle.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyleOptionSlider>

namespace HUI {

namespace {

// Qt's raster engine fills a run of more than about 96 spans (a span per row, more where edges
// are antialiased) on its thread pool while the GUI thread waits; bands of this many rows stay
// below that.
constexpr int bandRows = 64;

// The part of a bar its paint event repaints, while it paints.
QRect repainting;

// The library's scroll bar look, drawn a band at a time. Each band is drawn into an image
// of its own, since a style may replace the painter's clip for parts of the bar.
class BandedScrollBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget) const override
    {
        const QRect area = option->rect;
        if (control != CC_ScrollBar || area.height() <= bandRows || area.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const qreal scale = painter->device()->devicePixelRatioF();
        QImage band(QSizeF(QSizeF(area.width(), bandRows) * scale).toSize(),
            QImage::Format_ARGB32_Premultiplied);
        band.setDevicePixelRatio(scale);
        // A bar repainted only where its handle was and is draws only the bands there.
        const QRect painted = repainting.isValid() ? repainting : area;
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
            if (!painted.intersects(QRect(area.left(), top, area.width(), bandRows))) {
                continue;
            }
            band.fill(Qt::transparent);
            QPainter bandPainter(&band);
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.translate(-area.left(), -top);
            QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
            bandPainter.end();
            painter->drawImage(QPoint(area.left(), top), band);
        }
    }
};

QStyle *bandedStyle()
{
    // One for the application, made from its style and gone with it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new BandedScrollBarStyle(makeScrollBarStyle());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setStyle(bandedStyle());
    setAttribute(Qt::WA_Hover);
}

ListScrollBar::Look ListScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.handle
        = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.atMinimum = sliderPosition() <= minimum();
    look.atMaximum = sliderPosition() >= maximum();
    look.hasRange = maximum() > minimum();
    return look;
}

void ListScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderOrientationChange || !shown) {
        QScrollBar::sliderChange(change);
        return;
    }
    const Look now = look();
    if (*shown == now) {
        return;
    }
    // A handle that only moved along the groove changes the bar where it was and where it is
    // (and a little around, where a style draws its edges and shadow); the rest of a tall bar is
    // the same picture.
    Look moved = now;
    moved.handle = shown->handle;
    if (moved == *shown && now.handle.size() == shown->handle.size()) {
        const QRect handles = shown->handle.united(now.handle);
        const int reach = orientation() == Qt::Vertical ? width() : height();
        update(orientation() == Qt::Vertical ? handles.adjusted(0, -reach, 0, reach)
                                             : handles.adjusted(-reach, 0, reach, 0));
        return;
    }
    QScrollBar::sliderChange(change);
}

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    shown = look();
    const QScopedValueRollback<QRect> part(repainting, event->rect());
    QScrollBar::paintEvent(event);
}

} // namespace HUI
