/*
 * Gives scroll bars a bare rounded handle through a proxy style that answers the scroll bar
 * questions itself and passes the rest to the style it wraps. The geometry is worked out in
 * subControlRect, and both painting and hit testing ask it, so what is drawn and what reacts to
 * the pointer stay in step. Themed bars share one lazily made style object that the application
 * owns. The theme is looked up at each paint, so the style holds no colours.
 */
#include "HaldenKit/Components/ScrollBarStyle.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace HUI {

namespace {

class ThemedScrollBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(
        PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return scrollBarMetrics().extent;
        case PM_ScrollBarSliderMin:
            return scrollBarMetrics().minimumHandle;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        // A click beside the handle pages towards it, as on every desktop's thin bars.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition) {
            return 0;
        }
        if (hint == SH_ScrollBar_ContextMenu) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The handle's share of the groove is the page's share of range plus page. A groove of 200
    // with range 300 and page 100 gives 200 * 100 / 400 = 50; at position 150 it starts at 75,
    // halfway along the 150 left over. The two page areas fill what remains on either side, so the
    // three parts tile the groove without overlap.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
        const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar) {
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
        const QRect groove = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? groove.height() : groove.width();
        const int range = bar->maximum - bar->minimum;
        // With nothing to scroll the handle fills the groove, which leaves no travel and puts its
        // start at 0.
        int handle = length;
        if (range > 0) {
            // A page of at least 1 keeps the divisor positive, and 64 bits keep length times page
            // from overflowing on very long documents.
            const qint64 page = std::max(1, bar->pageStep);
            handle = int(qint64(length) * page / (range + page));
            // A range of 9900 with page 100 would give a handle of 2 in a groove of 200, so it is
            // raised to 24. The inner min handles a groove shorter than that: at length 16 both
            // bounds become 16, where a lower bound above the upper one would be undefined for
            // std::clamp.
            handle = std::clamp(handle, std::min(length, scrollBarMetrics().minimumHandle), length);
        }
        const int start = sliderPositionFromValue(
            bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
        auto along = [&](int from, int size) {
            return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                            : QRect(groove.left() + from, groove.top(), size, groove.height());
        };
        switch (sub) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return along(start, handle);
        case SC_ScrollBarSubPage:
            return along(0, start);
        case SC_ScrollBarAddPage:
            return along(start + handle, length - start - handle);
        // Empty rectangles for the arrow buttons leave the whole length to the handle and its page
        // areas.
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine:
        case SC_ScrollBarFirst:
        case SC_ScrollBarLast:
        default:
            return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        QPainter *painter, const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // A bar that cannot move paints nothing at all, not even a full-length handle.
        if (bar->maximum <= bar->minimum) {
            return;
        }
        const Theme &theme = widget ? themeFor(widget) : Theme::default_();
        // Hovering the groove beside the handle does not count as active; the handle itself must
        // be the part under the pointer or held.
        const bool active = bar->activeSubControls.testFlag(SC_ScrollBarSlider)
            && (bar->state.testFlag(State_MouseOver) || bar->state.testFlag(State_Sunken));
        const ScrollBarMetrics m = scrollBarMetrics();
        QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // The inset affects the drawing alone: an extent of 10 leaves a handle 6 thick with radius
        // 3, while hit testing keeps the full 10.
        handle = handle.adjusted(m.inset, m.inset, -m.inset, -m.inset);
        const double radius = std::min(handle.width(), handle.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(scrollBarHandleColor(theme, active).toQColor());
        painter->drawRoundedRect(handle, radius, radius);
        painter->restore();
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
        const QPoint &position, const QWidget *widget) const override
    {
        if (control != CC_ScrollBar) {
            return QProxyStyle::hitTestComplexControl(control, option, position, widget);
        }
        // A page area of zero length contains no point, so at either end of the range the click
        // falls to the handle or the other page area.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, sub, widget).contains(position)) {
                return sub;
            }
        }
        return SC_None;
    }
};

} // namespace

ScrollBarMetrics scrollBarMetrics()
{
    return {10, 2, 24};
}

Color scrollBarHandleColor(const Theme &theme, bool active)
{
    // The factor multiplies the alpha the theme colour already has, so a translucent muted colour
    // becomes fainter still.
    const Color &muted = theme.fgColor.muted;
    return Color::rgba(
        muted.red(), muted.green(), muted.blue(), muted.alpha() * (active ? 0.8 : 0.5));
}

QStyle *makeScrollBarStyle()
{
    // Built from the style's name, not its pointer, because QProxyStyle takes ownership of a style
    // object handed to it, and the application's style must stay with the application.
    return new ThemedScrollBarStyle(QApplication::style()->name());
}

QStyle *scrollBarStyle()
{
    // One for the application, made from its style and gone with it.
    static QPointer<QStyle> style;
    // The QPointer turns null when the application deletes the style, so a later call makes a new
    // one instead of returning a dangling pointer.
    if (!style) {
        style = makeScrollBarStyle();
        style->setParent(qApp);
    }
    return style;
}

void themeScrollBar(QScrollBar *bar)
{
    // QWidget::setStyle does not take ownership, which is what lets many bars share this object.
    bar->setStyle(scrollBarStyle());
    // Hover is what the handle's colour follows.
    bar->setAttribute(Qt::WA_Hover);
}

void themeScrollBars(QAbstractScrollArea *area)
{
    themeScrollBar(area->verticalScrollBar());
    themeScrollBar(area->horizontalScrollBar());
}

} // namespace HUI
