#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QPointF>

#include <optional>

namespace HUI {

// Width and height classes of floating panels (overlays, menus, selects, popovers).
enum class OverlayWidth { xsmall, small, medium, large, xlarge, auto_ };
enum class OverlayHeight { small, medium, large, xlarge, auto_, initial };

// The theme's overlay size token of the same name; none for auto (and initial): the panel then
// takes its content's size in that dimension.
std::optional<double> width(OverlayWidth width, const Theme &theme);
std::optional<double> height(OverlayHeight height, const Theme &theme);

// The popover's name for a height that follows the content.
inline constexpr OverlayHeight fitContent = OverlayHeight::auto_;

enum class OverlayAnchorSide {
    insideTop,
    insideBottom,
    insideLeft,
    insideRight,
    insideTopLeft,
    insideTopRight,
    insideBottomLeft,
    insideBottomRight,
    outsideTop,
    outsideBottom,
    outsideLeft,
    outsideRight,
    outsideTopLeft,
    outsideTopRight,
    outsideBottomLeft,
    outsideBottomRight
};

// Unit direction (y down) the entrance slide starts away from; the panel moves against it.
QPointF slideVector(OverlayAnchorSide side);

enum class AnchoredOverlaySide {
    outsideTop,
    outsideBottom,
    outsideLeft,
    outsideRight,
    insideTop,
    insideBottom,
    insideLeft,
    insideRight
};
enum class AnchoredOverlayAlign { start, center, end };
// close: the panel went away without a gesture of the user (its window lost the focus).
enum class AnchoredOverlayGesture { anchorClick, anchorKeyPress, clickOutside, escape, close };

OverlayAnchorSide anchorSide(AnchoredOverlaySide side);

// Where a panel's edges go, in its container's coordinates: left and top from the container's
// left and top edges, right and bottom from its right and bottom edges.
struct OverlayPosition
{
    std::optional<double> top = std::nullopt;
    std::optional<double> left = std::nullopt;
    std::optional<double> right = std::nullopt;
    std::optional<double> bottom = std::nullopt;

    bool operator==(const OverlayPosition &) const = default;
};

} // namespace HUI
