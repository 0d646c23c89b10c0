#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

// Where the recorder panel may sit. The stored position is in bottom-left, y-up screen
// coordinates (origin at the bottom-left corner of the primary screen); Qt's are top-left and
// y-down. The flip is its own inverse: flipped(flipped(r)) == r.
struct PanelGeometry
{
    // flipY: the bottom edge of the primary screen in Qt coordinates.
    static QRectF flipped(const QRectF &rect, double flipY);

    // Centred horizontally, 100 points above the bottom of the visible frame, clamped into it;
    // in a frame narrower or lower than the panel the left or bottom edge wins. y-up.
    static QPointF defaultOrigin(const QRectF &visibleFrame, const QSizeF &size);

    // At least half the rectangle's width and half its height lie inside the frame.
    static bool isSufficientlyOn(const QRectF &visibleFrame, const QRectF &rect);
    // The first frame the rectangle is sufficiently on, in the order given.
    static std::optional<int> qualifyingScreen(
        const std::vector<QRectF> &visibleFrames, const QRectF &rect);
};
