#pragma once

#include <QEasingCurve>

#include <vector>

// An animation as Qt runs it: a curve and a duration in milliseconds.
struct Animation
{
    QEasingCurve curve;
    int durationMs = 350;
};

// A cubic Bézier timing curve from (0, 0) to (1, 1) through the control points (x1, y1) and
// (x2, y2). No range check.
class EasingToken
{
public:
    EasingToken(double x1, double y1, double x2, double y2) : x1(x1), y1(y1), x2(x2), y2(y2) { }
    // x1, y1, x2, y2 in that order; throws std::invalid_argument
    // ("Cubic bezier requires exactly 4 control points") unless there are exactly four.
    explicit EasingToken(const std::vector<double> &controlPoints);

    double x1;
    double y1;
    double x2;
    double y2;

    // The curve for QPropertyAnimation / QVariantAnimation::setEasingCurve.
    QEasingCurve easingCurve() const;
    // The curve with the default duration of a timing-curve animation, 0.35 s. Callers that
    // want one of the duration tokens set durationMs themselves.
    Animation animation() const { return Animation {easingCurve(), 350}; }

    bool operator==(const EasingToken &other) const = default;
};
