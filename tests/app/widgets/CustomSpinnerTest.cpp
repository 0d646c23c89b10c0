/*
 * Checks a spinner by painting it into an image and looking at single pixels, and by moving its
 * animation to chosen times instead of waiting for them. The circle comes from the widget itself;
 * an angle is turned into a point on it, and the alpha there tells arc from gap.
 */
#include "app/widgets/CustomSpinner.h"

#include <QApplication>
#include <QImage>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QImage renderSpinner(CustomSpinner &spinner)
{
    QImage image(spinner.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so whatever the spinner does not paint
    // stays transparent.
    spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Whether the pixel on the arc's circle at `degrees` (clockwise from three o'clock) is inked.
bool inkedAt(const QImage &image, const QRectF &circle, double degrees)
{
    const double radians = degrees * M_PI / 180;
    const QPointF point
        = circle.center() + QPointF(std::cos(radians), std::sin(radians)) * circle.width() / 2;
    // More than half covered counts as ink, which ignores the faint rim of a smoothed stroke.
    return qAlpha(image.pixel(point.toPoint())) > 128;
}

} // namespace

TEST(CustomSpinner, ArcRunsClockwiseFromTheRightmostPointOverSevenTenths)
{
    CustomSpinner spinner(Qt::black);
    spinner.resize(64, 64);
    const QImage image = renderSpinner(spinner);
    const QRectF circle = spinner.arcRect();
    EXPECT_DOUBLE_EQ(circle.width(), 64 - CustomSpinner::lineWidth);
    // 0.7 of the turn is 252 degrees; screen y grows downward, so clockwise is increasing angle.
    for (double degrees : {5.0, 90.0, 180.0, 245.0}) {
        EXPECT_TRUE(inkedAt(image, circle, degrees)) << degrees;
    }
    for (double degrees : {265.0, 300.0, 350.0}) {
        EXPECT_FALSE(inkedAt(image, circle, degrees)) << degrees;
    }
    // Stroke 2.5 wide, centred on the circle: inked on it, clear 2.5 points inside it.
    const QPoint bottom = (circle.center() + QPointF(0, circle.height() / 2)).toPoint();
    EXPECT_GT(qAlpha(image.pixel(bottom - QPoint(0, 1))), 128);
    EXPECT_EQ(qAlpha(image.pixel(bottom - QPoint(0, 3))), 0);
}

TEST(CustomSpinner, TurnsLinearlyOncePerEightTenthsOfASecondFromZeroWhenShown)
{
    CustomSpinner spinner(Qt::red);
    spinner.resize(16, 16);
    QVariantAnimation *turn = spinner.animation();
    EXPECT_EQ(turn->duration(), 800);
    EXPECT_EQ(turn->loopCount(), -1);
    EXPECT_EQ(turn->easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(turn->startValue().toDouble(), 0);
    EXPECT_EQ(turn->endValue().toDouble(), 360);
    spinner.show();
    EXPECT_EQ(turn->state(), QAbstractAnimation::Running);
    // 200 of 800 ms is a quarter turn: 360 * 200 / 800 = 90.
    turn->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(spinner.rotation(), 90);
    // 1000 ms is 200 ms into the second loop, hence the same angle.
    turn->setCurrentTime(1000);
    EXPECT_DOUBLE_EQ(spinner.rotation(), 90) << "the second turn repeats the first";
    // At a quarter turn the arc starts at six o'clock.
    const QImage image = renderSpinner(spinner);
    // The arc now covers 90 to 90 + 252 = 342 degrees, so 95 lies just inside it and 80 in the
    // gap.
    EXPECT_TRUE(inkedAt(image, spinner.arcRect(), 95));
    EXPECT_FALSE(inkedAt(image, spinner.arcRect(), 80));
    spinner.hide();
    EXPECT_EQ(turn->state(), QAbstractAnimation::Stopped);
    spinner.show();
    EXPECT_DOUBLE_EQ(spinner.rotation(), 0) << "shown again, it starts from 0";
}

TEST(CustomSpinner, FitsTheSmallerSide)
{
    CustomSpinner spinner(Qt::black);
    // The height limits the circle, which stays centred across the width at 100 / 2 = 50.
    spinner.resize(100, 40);
    const QRectF circle = spinner.arcRect();
    EXPECT_DOUBLE_EQ(circle.width(), circle.height());
    EXPECT_DOUBLE_EQ(circle.width() + CustomSpinner::lineWidth, 40);
    EXPECT_DOUBLE_EQ(circle.center().x(), 50);
}
