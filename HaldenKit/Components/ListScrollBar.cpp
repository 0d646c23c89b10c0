#include "HaldenKit/Components/ListScrollBar.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace HUI {

namespace {

// Qt's raster engine fills a run of more than about 96 spans (a span per row, more where edges
// are antialiased) on its thread pool while the GUI thread waits; bands of this many rows stay
// below that.
constexpr int bandRows = 64;

// The application's style, drawing scroll bars a band at a time. Each band is drawn into an image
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
        for (int top = area.top(); top <= area.bottom(); top += bandRows) {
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
        style = new BandedScrollBarStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setStyle(bandedStyle());
}

ListScrollBar::Look ListScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.atMinimum = sliderPosition() <= minimum();
    look.atMaximum = sliderPosition() >= maximum();
    look.hasRange = maximum() > minimum();
    return look;
}

void ListScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderOrientationChange && shown && *shown == look()) {
        return;
    }
    QScrollBar::sliderChange(change);
}

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    shown = look();
    QScrollBar::paintEvent(event);
}

} // namespace HUI
