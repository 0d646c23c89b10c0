#include "HaldenKit/Components/OverlaySize.h"

namespace HUI {

std::optional<double> width(OverlayWidth width, const Theme &theme)
{
    const auto &tokens = theme.size().overlay.width;
    switch (width) {
    case OverlayWidth::xsmall:
        return tokens.xsmall;
    case OverlayWidth::small:
        return tokens.small;
    case OverlayWidth::medium:
        return tokens.medium;
    case OverlayWidth::large:
        return tokens.large;
    case OverlayWidth::xlarge:
        return tokens.xlarge;
    case OverlayWidth::auto_:
        break;
    }
    return std::nullopt;
}

std::optional<double> height(OverlayHeight height, const Theme &theme)
{
    const auto &tokens = theme.size().overlay.height;
    switch (height) {
    case OverlayHeight::small:
        return tokens.small;
    case OverlayHeight::medium:
        return tokens.medium;
    case OverlayHeight::large:
        return tokens.large;
    case OverlayHeight::xlarge:
        return tokens.xlarge;
    case OverlayHeight::auto_:
    case OverlayHeight::initial:
        break;
    }
    return std::nullopt;
}

QPointF slideVector(OverlayAnchorSide side)
{
    switch (side) {
    case OverlayAnchorSide::insideTop:
    case OverlayAnchorSide::outsideTop:
        return {0, 1};
    case OverlayAnchorSide::insideBottom:
    case OverlayAnchorSide::outsideBottom:
        return {0, -1};
    case OverlayAnchorSide::insideLeft:
    case OverlayAnchorSide::outsideLeft:
        return {1, 0};
    case OverlayAnchorSide::insideRight:
    case OverlayAnchorSide::outsideRight:
        return {-1, 0};
    case OverlayAnchorSide::insideTopLeft:
    case OverlayAnchorSide::outsideTopLeft:
        return {1, 1};
    case OverlayAnchorSide::insideTopRight:
    case OverlayAnchorSide::outsideTopRight:
        return {-1, 1};
    case OverlayAnchorSide::insideBottomLeft:
    case OverlayAnchorSide::outsideBottomLeft:
        return {1, -1};
    case OverlayAnchorSide::insideBottomRight:
    case OverlayAnchorSide::outsideBottomRight:
        return {-1, -1};
    }
    return {};
}

OverlayAnchorSide anchorSide(AnchoredOverlaySide side)
{
    switch (side) {
    case AnchoredOverlaySide::outsideTop:
        return OverlayAnchorSide::outsideTop;
    case AnchoredOverlaySide::outsideBottom:
        return OverlayAnchorSide::outsideBottom;
    case AnchoredOverlaySide::outsideLeft:
        return OverlayAnchorSide::outsideLeft;
    case AnchoredOverlaySide::outsideRight:
        return OverlayAnchorSide::outsideRight;
    case AnchoredOverlaySide::insideTop:
        return OverlayAnchorSide::insideTop;
    case AnchoredOverlaySide::insideBottom:
        return OverlayAnchorSide::insideBottom;
    case AnchoredOverlaySide::insideLeft:
        return OverlayAnchorSide::insideLeft;
    case AnchoredOverlaySide::insideRight:
        return OverlayAnchorSide::insideRight;
    }
    return OverlayAnchorSide::outsideBottom;
}

} // namespace HUI
