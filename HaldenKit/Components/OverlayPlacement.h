#pragma once

#include "HaldenKit/Components/OverlaySize.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

class QWidget;

namespace HUI {

// Everything that decides where a floating panel goes, in its container's coordinates.
struct PlacementRequest
{
    QSizeF container;
    // The part of the container the panel may use: the container intersected with the
    // available geometry of its screen (never under a panel's strut).
    QRectF bounds;
    // The size the panel asks for: its fixed width and its content's height.
    QSizeF panel;
    // Used when there is no anchor; an axis without an edge is centred in the container.
    OverlayPosition position;
    std::optional<QRectF> anchor;
    AnchoredOverlaySide side = AnchoredOverlaySide::outsideBottom;
    AnchoredOverlayAlign align = AnchoredOverlayAlign::start;
    double anchorOffset = 4;
    double alignmentOffset = 0;
};

struct Placement
{
    QRectF frame;
    // The side used: the requested one, or its opposite when the panel did not fit and the
    // other side had more room.
    AnchoredOverlaySide side = AnchoredOverlaySide::outsideBottom;
    bool operator==(const Placement &) const = default;
};

// Places the panel by its edges; a panel that does not fit flips to the roomier side, is
// clamped along the other axis, and then has its height (and width) capped so it scrolls.
Placement placeOverlay(const PlacementRequest &request);

// The edges an anchored panel asks for before it is fitted (right and bottom measured from the
// container's right and bottom edges).
OverlayPosition anchoredPosition(const QRectF &anchor, const QSizeF &panel, const QSizeF &container,
    AnchoredOverlaySide side, AnchoredOverlayAlign align, double anchorOffset,
    double alignmentOffset);

// The container's rectangle intersected with the available geometry of the screen its window
// is on, in the container's coordinates.
QRectF placementBounds(const QWidget *container);

} // namespace HUI
