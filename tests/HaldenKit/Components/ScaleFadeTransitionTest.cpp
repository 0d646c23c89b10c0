/*
 * Checks a transition that scales and fades a widget in and out, by grabbing frames of a red card
 * on a white field. The tests take hold of the animation and set its time by hand, so a frame
 * halfway can be examined without racing the clock. Reduced motion is switched on for some tests,
 * and in one while the animation runs, to check that the card then goes straight to its end state.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/ScaleFadeTransition.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// A solid red 200×100 card on a white 400×300 field.
struct Stage
{
    // At rest the card covers x 100 to 299 and y 50 to 149; the pixel positions in the tests
    // follow from this.
    Stage()
    {
        field.resize(400, 300);
        field.setAutoFillBackground(true);
        QPalette white;
        white.setColor(QPalette::Window, Qt::white);
        field.setPalette(white);
        card = new QWidget(&field);
        card->setGeometry(100, 50, 200, 100);
        card->setAutoFillBackground(true);
        QPalette red;
        red.setColor(QPalette::Window, Qt::red);
        card->setPalette(red);
        // Hidden explicitly before the field appears, since showing a parent also shows its
        // children unless they were hidden. The transition must be what brings the card in.
        card->hide();
        field.show();
        QApplication::processEvents();
    }

    // Converted to an opaque format so that pixels compare directly with qRgb values, whose alpha
    // is 255.
    QImage frame() { return field.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget field;
    // Owned by the field as its Qt parent. In the tests the transition is declared after the
    // stage, so it is destroyed while the card still exists.
    QWidget *card;
};

} // namespace

TEST(ScaleFadeTransition, ComesInFromItsTopEdgeFadingAndIsPlainAtRest)
{
    Stage stage;
    ScaleFadeTransition transition(stage.card);
    transition.show();
    ASSERT_TRUE(stage.card->isVisible()) << "live from the first frame, so it can take the focus";
    QVariantAnimation *animation = transition.animation();
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    // Paused so that real time cannot move it on while the frame is grabbed.
    animation->pause();
    animation->setCurrentTime(animation->duration() / 2);
    // The bounds are loose because half the time need not be half the progress under an easing
    // curve.
    ASSERT_GT(transition.progress(), 0.1);
    ASSERT_LT(transition.progress(), 0.9);

    const QImage mid = stage.frame();
    const QRgb middle = mid.pixel(200, 100);
    EXPECT_EQ(qRed(middle), 255);
    // Red at opacity a over white has a green part of 255 * (1 - a): about 128 at half. The limits
    // of 40 and 215 accept opacities from roughly 0.16 to 0.84.
    EXPECT_GT(qGreen(middle), 40) << "half faded: red over white";
    EXPECT_LT(qGreen(middle), 215);
    EXPECT_EQ(mid.pixel(200, 50), middle) << "the top edge stays where it is";
    EXPECT_EQ(mid.pixel(101, 100), qRgb(255, 255, 255)) << "narrower than at rest";
    EXPECT_EQ(mid.pixel(200, 148), qRgb(255, 255, 255)) << "shorter, from the bottom";

    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(transition.progress(), 1);
    // The effect has to be gone at the end, so that a resting card is painted directly.
    EXPECT_EQ(stage.card->graphicsEffect(), nullptr);
    const QImage rest = stage.frame();
    for (const QPoint at : {QPoint(100, 50), QPoint(299, 149), QPoint(200, 100)})
        EXPECT_EQ(rest.pixel(at), qRgb(255, 0, 0)) << at.x() << "," << at.y();
}

TEST(ScaleFadeTransition, GoesOutIgnoringThePointerThenHides)
{
    Stage stage;
    ScaleFadeTransition transition(stage.card);
    {
        // Brings the card in at once. The block ends before hide is called, so the way out is
        // animated.
        ReducedMotion reduced(true);
        transition.show();
    }
    transition.hide();
    // isShown gives the state being headed for, so it is false while the widget itself stays
    // visible until the animation ends.
    EXPECT_FALSE(transition.isShown());
    EXPECT_TRUE(stage.card->isVisible());
    EXPECT_TRUE(stage.card->testAttribute(Qt::WA_TransparentForMouseEvents));
    transition.animation()->setCurrentTime(transition.animation()->duration());
    EXPECT_FALSE(stage.card->isVisible());

    // Shown again while still going out: it turns back from where it is.
    transition.show();
    transition.animation()->pause();
    transition.animation()->setCurrentTime(transition.animation()->duration() / 2);
    transition.hide();
    transition.show();
    // hide made the card ignore the mouse, so turning back has to undo that, or the card would
    // stay up without reacting to clicks.
    EXPECT_FALSE(stage.card->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_GT(transition.progress(), 0);
}

TEST(ScaleFadeTransition, ReducedMotionShowsAndHidesAtOnce)
{
    ReducedMotion reduced(true);
    Stage stage;
    ScaleFadeTransition transition(stage.card);
    transition.show();
    EXPECT_TRUE(stage.card->isVisible());
    EXPECT_EQ(transition.progress(), 1);
    EXPECT_EQ(stage.card->graphicsEffect(), nullptr);
    EXPECT_EQ(stage.frame().pixel(100, 50), qRgb(255, 0, 0));
    transition.hide();
    EXPECT_FALSE(stage.card->isVisible());
}

TEST(ScaleFadeTransition, MotionReducedMidWayEndsTheTransitionWhereItWasHeaded)
{
    // Set to false explicitly so that the animation runs whatever the machine's own setting is.
    ReducedMotion reduced(false);
    Stage stage;
    ScaleFadeTransition transition(stage.card);
    transition.show();
    ASSERT_EQ(transition.animation()->state(), QAbstractAnimation::Running);
    // Nothing is called on the transition after this, so it must notice the change itself and
    // finish at once.
    reduced.set(true);
    EXPECT_EQ(transition.progress(), 1);
    EXPECT_EQ(stage.card->graphicsEffect(), nullptr);
}
