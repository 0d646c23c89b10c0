#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The app's activity indicator: an open arc (0 to 0.7 of a circle, starting at its rightmost
// point, clockwise) stroked 2.5 points wide, turning clockwise once every 0.8 s while shown.
// It has no size of its own: it fills the space given, fitted to the smaller side.
class CustomSpinner : public QWidget
{
    Q_OBJECT
public:
    static constexpr double trimEnd = 0.7;
    static constexpr double lineWidth = 2.5;
    static constexpr int turnMilliseconds = 800;

    explicit CustomSpinner(const QColor &color, QWidget *parent = nullptr);

    QColor color() const { return arcColor; }
    void setColor(const QColor &color);
    // Current angle in degrees, 0 when shown.
    double rotation() const { return angle; }
    QVariantAnimation *animation() const { return turn; }
    // The arc's bounding square in the current geometry.
    QRectF arcRect() const;

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor arcColor;
    double angle = 0;
    QVariantAnimation *turn;
};
