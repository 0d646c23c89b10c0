/*
 * Checks the spinner's timing, delayed appearance, accessibility and drawing. One theme token
 * supplies the period, with one second as the fallback, and the delay test shortens that token to
 * keep the wait brief. Tests that involve a delay turn the event loop by waiting on a condition,
 * since the spinner only appears once the loop has run. The drawing tests either freeze animations
 * to hold the angle at 0 or call the static paint function with a chosen angle, so their pixels do
 * not depend on the clock.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Theme/ReduceMotion.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAccessible>
#include <QPainter>
#include <QPicture>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using namespace HUI;

namespace {

// Works on a copy of the light theme, so the built-in one stays as it is for the other tests.
Theme withOneSecondToken(double ms, const QString &name)
{
    Theme theme = Theme::light();
    theme.name = name;
    theme.motion.duration.ms1000 = ms;
    return theme;
}

} // namespace

TEST(Spinner, PeriodFallsBackToOneSecondWhenTheTokenHasNoLength)
{
    struct Case
    {
        const char *name;
        double token;
        int period;
    };
    // NaN needs its own case because comparisons such as ms <= 0 are false for it: a check written
    // that way would let it through as a period.
    const Case cases[] = {{"zero, as every built-in theme", 0, 1000}, {"negative", -5, 1000},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1000}, {"quarter", 250, 250},
        {"one second", 1000, 1000}};
    for (const Case &c : cases) {
        EXPECT_EQ(spinnerPeriodMs(withOneSecondToken(c.token, QStringLiteral("t"))), c.period)
            << c.name;
    }
    for (const Theme &theme : Theme::all()) {
        EXPECT_EQ(spinnerPeriodMs(theme), 1000) << theme.name.toStdString();
    }
}

TEST(Spinner, TurnsEndlesslyOncePerPeriodAtEachSize)
{
    const std::pair<HUI::SpinnerSize, int> cases[] = {{HUI::SpinnerSize::small, 16},
        {HUI::SpinnerSize::medium, 32}, {HUI::SpinnerSize::large, 64}};
    for (auto [size, diameter] : cases) {
        HUI::Spinner spinner;
        spinner.size(size);
        showLaidOut(&spinner);
        EXPECT_TRUE(spinner.isShown());
        EXPECT_EQ(spinner.sizeHint(), QSize(diameter, diameter));
        EXPECT_EQ(spinner.rotation()->state(), QAbstractAnimation::Running);
        EXPECT_EQ(spinner.rotation()->duration(), 1000);
        // In Qt a loop count of -1 repeats until the animation is stopped.
        EXPECT_EQ(spinner.rotation()->loopCount(), -1);
        EXPECT_EQ(spinnerStrokeWidth(size, spinner.theme()), 2);
    }
}

TEST(Spinner, DelayedSpinnerTakesNoSpaceUntilTheDelayHasPassed)
{
    QWidget host;
    const Theme slow = withOneSecondToken(40, QStringLiteral("test.delay"));
    withTheme(&host, slow);
    auto *spinner = new HUI::Spinner(&host);
    // The delay is asked for before the host is shown, so the spinner is never visible without it.
    spinner->delay();
    host.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(spinner->isShown());
    // While waiting, the size hint is empty, so a layout around the spinner reserves no room and
    // grows only when it appears.
    EXPECT_EQ(spinner->sizeHint(), QSize(0, 0));
    EXPECT_EQ(spinner->rotation()->state(), QAbstractAnimation::Stopped);
    // The 5000 is only a ceiling: qWaitFor runs the event loop and returns as soon as the
    // condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spinner->isShown(); }, 5000));
    EXPECT_EQ(spinner->sizeHint(), QSize(32, 32));
    EXPECT_EQ(spinner->rotation()->state(), QAbstractAnimation::Running);
    // The turn does not take the delay's length: that token is 40 here.
    EXPECT_EQ(spinner->rotation()->duration(), 40);

    // With the built-in themes' 0 the delayed spinner shows on the next turn of the loop.
    HUI::Spinner immediate;
    immediate.delay();
    immediate.show();
    // Even a delay of 0 goes through the event loop. Nothing has run since show(), so the spinner
    // must still be hidden; processing events before this line would break the check.
    EXPECT_FALSE(immediate.isShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return immediate.isShown(); }, 5000));
}

TEST(Spinner, DestroyedBeforeItsDelayFiresRunsNothing)
{
    bool marker = false;
    {
        // The scope destroys the spinner before the event loop runs again, so its delay is still
        // pending at that moment.
        auto spinner = std::make_unique<HUI::Spinner>();
        spinner->delay();
        spinner->show();
    }
    // The marker proves that the loop has turned after the destruction, which gives a callback
    // left behind by the spinner the chance to run and show itself.
    QTimer::singleShot(0, [&] { marker = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 5000));
}

TEST(Spinner, IsOneBusyProgressElementNamedByItsLabelVerbatim)
{
    const std::pair<const char *, QString> cases[] = {{"default", QStringLiteral("Loading")},
        {"empty", QString()}, {"custom", QStringLiteral("Saving")}};
    for (const auto &[name, label] : cases) {
        HUI::Spinner spinner;
        // The default case sets no label, so it checks the built-in one. The empty case does set
        // one, and must not fall back to "Loading".
        if (std::string(name) != "default") {
            spinner.accessibilityLabel(label);
        }
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&spinner);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(element->role(), QAccessible::ProgressBar) << name;
        EXPECT_EQ(element->text(QAccessible::Name), label) << name;
        EXPECT_TRUE(element->state().busy) << name;
        // Without a value interface, assistive technology is told that the spinner is busy but not
        // how far along it is.
        EXPECT_EQ(element->valueInterface(), nullptr) << name;
        EXPECT_EQ(element->childCount(), 0) << name;
    }
}

TEST(Spinner, TrackIsAFaintFullRingAndTheArcAQuarter)
{
    // Freezing applies beyond this one spinner, so it is undone at the end. The checks in between
    // are EXPECT, as a failing ASSERT would return early and leave animations frozen for later
    // tests.
    HUI::setAnimationsFrozen(true);
    HUI::Spinner spinner;
    spinner.size(HUI::SpinnerSize::large);
    const QImage image = render(&spinner, QSize(64, 64));
    const Theme &theme = spinner.theme();
    const QColor track = overWhite(theme.fgColor.muted.opacity(0.25));
    const QColor arc = overWhite(theme.fgColor.muted);
    // Angle 0 at rest: the arc runs from three o'clock to six; the ring's other quarters show
    // only the track. Sampled on the stroke's middle (radius 31 from the centre at 32, 32).
    EXPECT_LE(colourDistance(image.pixelColor(32, 1), track), 12);
    EXPECT_LE(colourDistance(image.pixelColor(1, 32), track), 12);
    // This point is on the diagonal, halfway along the arc. Its centre is 21.5 × 1.414 = 30.4 from
    // the middle, within the stroke's 30 to 32, but the inner edge cuts through the pixel, hence
    // the wider tolerance.
    EXPECT_LE(colourDistance(image.pixelColor(53, 53), arc), 24);
    EXPECT_EQ(spinner.angle(), 0);
    HUI::setAnimationsFrozen(false);
}

// Frames are blitted from sprites drawn once; each must look as the strokes it stands for,
// at whole and fractional positions, turned, and on a double-density target.
TEST(Spinner, BlittedFramesMatchTheirStrokes)
{
    struct Case
    {
        const char *name;
        QPointF at;
        double angle;
        qreal ratio;
    };
    const Case cases[] = {{"whole pixel", {4, 4}, 0, 1}, {"quarter pixel", {4.25, 6.5}, 90, 1},
        {"turned", {3, 3}, 214, 1}, {"negative turn", {5, 2}, -46, 1},
        {"double density", {4, 4}, 30, 2}};
    const Theme &theme = Theme::light();
    const double d = HUI::spinnerDiameter(HUI::SpinnerSize::large, theme);
    for (const Case &c : cases) {
        auto canvas = [&] {
            // At ratio 2 the image holds 160 × 160 pixels but is still addressed as 80 × 80, so
            // the same position and diameter serve each case.
            QImage image(QSize(80, 80) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::transparent);
            return image;
        };
        QImage blitted = canvas();
        {
            QPainter painter(&blitted);
            HUI::Spinner::paintSpinner(
                painter, QRectF(c.at, QSizeF(d, d)), theme, HUI::SpinnerSize::large, c.angle);
        }
        // A recording is never blitted: replayed, it shows the strokes themselves.
        QPicture strokes;
        {
            // The recorder's scope has to close before the picture is replayed, because a QPicture
            // is complete only once its painter has ended.
            QPainter recorder(&strokes);
            HUI::Spinner::paintSpinner(
                recorder, QRectF(c.at, QSizeF(d, d)), theme, HUI::SpinnerSize::large, c.angle);
        }
        QImage direct = canvas();
        {
            QPainter painter(&direct);
            painter.drawPicture(0, 0, strokes);
        }
        int worst = 0;
        for (int y = 0; y < blitted.height(); ++y) {
            for (int x = 0; x < blitted.width(); ++x) {
                const QRgb a = blitted.pixel(x, y);
                const QRgb b = direct.pixel(x, y);
                // Keeps the largest difference in any channel of any pixel, so a single misplaced
                // edge counts in full and is not averaged away.
                worst
                    = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Antialiasing rounds a little differently once a fraction of a pixel is moved.
        EXPECT_LE(worst, 12) << c.name;
    }
}
