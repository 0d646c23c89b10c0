#pragma once

#include "HaldenKit/Theme/Color.h"

#include <QRectF>

class QPainter;

namespace HUI {

// The filled, outlined shape under most components: rect filled with fill, its outline drawn
// wholly inside rect with borderWidth (so the outer size is exactly rect, and a border pixel is
// the border colour). The radius is limited to half the shorter side, which makes capsules of
// the full radius (9999). With ellipse the shape is the ellipse in rect.
struct Surface
{
    Color fill = Color::clear();
    Color border = Color::clear();
    double borderWidth = 0;
    double radius = 0;
    bool ellipse = false;

    void paint(QPainter &painter, const QRectF &rect) const;
};

} // namespace HUI
