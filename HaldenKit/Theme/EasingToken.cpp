/*
 * Holds the size check of the list constructor and the conversion to a Qt curve.
 */
#include "HaldenKit/Theme/EasingToken.h"

#include <QPointF>

#include <stdexcept>

EasingToken::EasingToken(const std::vector<double> &controlPoints) : x1(0), y1(0), x2(0), y2(0)
{
    if (controlPoints.size() != 4) {
        throw std::invalid_argument("Cubic bezier requires exactly 4 control points");
    }
    x1 = controlPoints[0];
    y1 = controlPoints[1];
    x2 = controlPoints[2];
    y2 = controlPoints[3];
}

QEasingCurve EasingToken::easingCurve() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt takes (0, 0) as the start by itself, so one segment ending at (1, 1) is the whole curve.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}
