/*
 * Pure calculations on rectangles that convert between y-down and y-up coordinates, choose the
 * default origin and test whether a rectangle is far enough on a screen.
 */
#include "app/recorder/PanelGeometry.h"

#include <algorithm>

QRectF PanelGeometry::flipped(const QRectF &rect, double flipY)
{
    // With flipY 1080, a rectangle at y 100 and 200 high moves to 780, and flipping again gives
    // 100.
    return QRectF(rect.x(), flipY - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPointF PanelGeometry::defaultOrigin(const QRectF &visibleFrame, const QSizeF &size)
{
    const QRectF &v = visibleFrame;
    const double x
        = std::max(v.left(), std::min(v.right() - size.width(), v.center().x() - size.width() / 2));
    // y-up: top() is minY, bottom() is maxY.
    const double y = std::max(v.top(), std::min(v.bottom() - size.height(), v.top() + 100));
    return {x, y};
}

bool PanelGeometry::isSufficientlyOn(const QRectF &visibleFrame, const QRectF &rect)
{
    const QRectF overlap = visibleFrame.intersected(rect);
    // A 300 x 200 panel needs an overlap of 150 x 100. The empty check rejects a rectangle of no
    // size, which would otherwise pass both comparisons.
    return !overlap.isEmpty() && overlap.width() >= rect.width() / 2
        && overlap.height() >= rect.height() / 2;
}

std::optional<int> PanelGeometry::qualifyingScreen(
    const std::vector<QRectF> &visibleFrames, const QRectF &rect)
{
    for (int i = 0; i < int(visibleFrames.size()); ++i) {
        if (isSufficientlyOn(visibleFrames[size_t(i)], rect)) {
            return i;
        }
    }
    return std::nullopt;
}
