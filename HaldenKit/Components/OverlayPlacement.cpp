#include "HaldenKit/Components/OverlayPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace HUI {

namespace {

bool isVertical(AnchoredOverlaySide side)
{
    return side == AnchoredOverlaySide::outsideTop || side == AnchoredOverlaySide::outsideBottom
        || side == AnchoredOverlaySide::insideTop || side == AnchoredOverlaySide::insideBottom;
}

bool isOutside(AnchoredOverlaySide side)
{
    return side == AnchoredOverlaySide::outsideTop || side == AnchoredOverlaySide::outsideBottom
        || side == AnchoredOverlaySide::outsideLeft || side == AnchoredOverlaySide::outsideRight;
}

AnchoredOverlaySide opposite(AnchoredOverlaySide side)
{
    switch (side) {
    case AnchoredOverlaySide::outsideTop:
        return AnchoredOverlaySide::outsideBottom;
    case AnchoredOverlaySide::outsideBottom:
        return AnchoredOverlaySide::outsideTop;
    case AnchoredOverlaySide::outsideLeft:
        return AnchoredOverlaySide::outsideRight;
    case AnchoredOverlaySide::outsideRight:
        return AnchoredOverlaySide::outsideLeft;
    default:
        return side;
    }
}

// Start of an interval of length size aligned to [lo, hi] (start, centre or end), shifted.
double aligned(double lo, double hi, double size, AnchoredOverlayAlign align, double shift)
{
    switch (align) {
    case AnchoredOverlayAlign::start:
        return lo + shift;
    case AnchoredOverlayAlign::center:
        return (lo + hi) / 2 - size / 2 + shift;
    case AnchoredOverlayAlign::end:
        return hi - size + shift;
    }
    return lo + shift;
}

// Fits [start, start + size] into [lo, hi]: moved inside, and shortened when longer.
void clampInto(double &start, double &size, double lo, double hi)
{
    size = std::min(size, std::max(0.0, hi - lo));
    start = std::clamp(start, lo, std::max(lo, hi - size));
}

// Room for the panel on a side of the anchor, inside the bounds.
double room(AnchoredOverlaySide side, const QRectF &a, const QRectF &b, double o)
{
    switch (side) {
    case AnchoredOverlaySide::outsideTop:
        return a.top() - o - b.top();
    case AnchoredOverlaySide::outsideBottom:
        return b.bottom() - a.bottom() - o;
    case AnchoredOverlaySide::outsideLeft:
        return a.left() - o - b.left();
    case AnchoredOverlaySide::outsideRight:
        return b.right() - a.right() - o;
    default:
        return isVertical(side) ? b.height() : b.width();
    }
}

} // namespace

OverlayPosition anchoredPosition(const QRectF &a, const QSizeF &panel, const QSizeF &container,
    AnchoredOverlaySide side, AnchoredOverlayAlign align, double o, double shift)
{
    const double W = container.width();
    const double H = container.height();
    OverlayPosition p;
    if (isVertical(side)) {
        p.left = aligned(a.left(), a.right(), panel.width(), align, shift);
    } else {
        p.top = aligned(a.top(), a.bottom(), panel.height(), align, shift);
    }
    switch (side) {
    case AnchoredOverlaySide::outsideTop:
        p.bottom = H - a.top() + o;
        break;
    case AnchoredOverlaySide::outsideBottom:
        p.top = a.bottom() + o;
        break;
    case AnchoredOverlaySide::outsideLeft:
        p.right = W - a.left() + o;
        break;
    case AnchoredOverlaySide::outsideRight:
        p.left = a.right() + o;
        break;
    case AnchoredOverlaySide::insideTop:
        p.top = a.top() + o;
        break;
    case AnchoredOverlaySide::insideBottom:
        p.bottom = H - a.bottom() + o;
        break;
    case AnchoredOverlaySide::insideLeft:
        p.left = a.left() + o;
        break;
    case AnchoredOverlaySide::insideRight:
        p.right = W - a.right() + o;
        break;
    }
    return p;
}

Placement placeOverlay(const PlacementRequest &r)
{
    const QRectF &b = r.bounds;
    double w = r.panel.width();
    double h = r.panel.height();
    if (!r.anchor) {
        const OverlayPosition &p = r.position;
        double x = p.left ? *p.left
            : p.right     ? r.container.width() - *p.right - w
                          : (r.container.width() - w) / 2;
        double y = p.top ? *p.top
            : p.bottom   ? r.container.height() - *p.bottom - h
                         : (r.container.height() - h) / 2;
        clampInto(x, w, b.left(), b.right());
        clampInto(y, h, b.top(), b.bottom());
        return {QRectF(x, y, w, h), r.side};
    }

    const QRectF &a = *r.anchor;
    const double o = r.anchorOffset;
    AnchoredOverlaySide side = r.side;
    if (isOutside(side)) {
        const double wanted = isVertical(side) ? h : w;
        const AnchoredOverlaySide other = opposite(side);
        if (wanted > room(side, a, b, o) && room(other, a, b, o) > room(side, a, b, o)) {
            side = other;
        }
    }
    const OverlayPosition p
        = anchoredPosition(a, QSizeF(w, h), r.container, side, r.align, o, r.alignmentOffset);
    double x = p.left ? *p.left : r.container.width() - *p.right - w;
    double y = p.top ? *p.top : r.container.height() - *p.bottom - h;

    if (isOutside(side) && isVertical(side)) {
        clampInto(x, w, b.left(), b.right());
        h = std::min(h, std::max(0.0, room(side, a, b, o)));
        y = side == AnchoredOverlaySide::outsideBottom ? a.bottom() + o : a.top() - o - h;
    } else if (isOutside(side)) {
        clampInto(y, h, b.top(), b.bottom());
        w = std::min(w, std::max(0.0, room(side, a, b, o)));
        x = side == AnchoredOverlaySide::outsideRight ? a.right() + o : a.left() - o - w;
    } else {
        clampInto(x, w, b.left(), b.right());
        clampInto(y, h, b.top(), b.bottom());
    }
    return {QRectF(x, y, w, h), side};
}

QRectF placementBounds(const QWidget *container)
{
    QRectF bounds = container->rect();
    const QWidget *window = container->window();
    if (window && window->isVisible() && window->screen()) {
        const QRect available = window->screen()->availableGeometry();
        const QRectF mapped(container->mapFromGlobal(available.topLeft()), available.size());
        bounds = bounds.intersected(mapped);
        if (bounds.isEmpty()) {
            bounds = container->rect();
        }
    }
    return bounds;
}

} // namespace HUI
