/*
 * Checks where a tooltip's bubble goes, how large it gets, which defaults it starts with and how
 * it comes and goes. The first two tests call the sizing and placing functions directly or read a
 * tooltip's settings, so no window is shown. The last two put a button in an OverlayWindow, show
 * the bubble by keyboard focus or showNow(), and follow the bubble or its shadow through
 * QPointers. Those pointers turn null on deletion, which lets the tests tell a hidden widget from
 * a deleted one.
 */
#include "OverlayFixture.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ShadowUnderlay.h"
#include "HaldenKit/Components/Tooltip.h"

#include <QPointer>

#include <memory>

#include <gtest/gtest.h>

using namespace HUI;

TEST(Tooltip, FramesSitOffTheNamedSide)
{
    // The anchor's centre is (120, 110) and the gap is 8. For n, x = 120 - 60 / 2 = 90 and y = 100
    // - 8 - 24 = 68. The corner directions start or end the bubble 16 past the centre: ne begins
    // at 120 - 16 = 104, and nw ends at 120 + 16 = 136, so it begins at 76.
    const QRectF anchor(100, 100, 40, 20);
    const QSizeF bubble(60, 24);
    struct Case
    {
        TooltipDirection direction;
        QPointF topLeft;
    };
    const Case cases[] = {
        {TooltipDirection::n, {90, 68}},
        {TooltipDirection::ne, {104, 68}},
        {TooltipDirection::e, {148, 98}},
        {TooltipDirection::se, {104, 128}},
        {TooltipDirection::s, {90, 128}},
        {TooltipDirection::sw, {76, 128}},
        {TooltipDirection::w, {32, 98}},
        {TooltipDirection::nw, {76, 68}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tooltipFrame(anchor, bubble, c.direction), QRectF(c.topLeft, bubble))
            << int(c.direction);
    }
}

TEST(Tooltip, BubbleWrapsAtTwoHundredFiftyAndDefaultsFollowTheEntryPoint)
{
    const Theme &theme = Theme::default_();
    const QSizeF one = tooltipBubbleSize(theme, QStringLiteral("Copy"));
    // Sixty words of five characters make 300 characters with a space after each word, so there
    // are places to break.
    const QSizeF many = tooltipBubbleSize(
        theme, QString(60, QLatin1Char('w')).replace(QLatin1Char('w'), QStringLiteral("word ")));
    EXPECT_LE(many.width(), 250);
    EXPECT_GT(many.height(), 2 * one.height() - 8) << "long text wraps onto more lines";

    QWidget anchor;
    Tooltip *plain = withTooltip(&anchor, QStringLiteral("Copy"));
    EXPECT_EQ(plain->tooltipDirection(), TooltipDirection::s);
    EXPECT_EQ(plain->tooltipType(), TooltipType::description);
    EXPECT_EQ(milliseconds(plain->tooltipDelay()), 50);
    EXPECT_EQ(anchor.accessibleDescription(), QStringLiteral("Copy"));
    QWidget other;
    new Tooltip(&other, QStringLiteral("Paste"), TooltipType::label);
    EXPECT_EQ(other.accessibleName(), QStringLiteral("Paste"));
    QWidget old;
    TooltipV1 v1(&old, QStringLiteral("Old"));
    EXPECT_EQ(v1.tooltip()->tooltipDirection(), TooltipDirection::n);
    EXPECT_EQ(milliseconds(v1.tooltip()->tooltipDelay()), 400);
    // Switching the delay off leaves 50 ms, the same wait withTooltip() starts with, not zero.
    v1.noDelay(true);
    EXPECT_EQ(milliseconds(v1.tooltip()->tooltipDelay()), 50);
    EXPECT_TRUE(anchor.toolTip().isEmpty()) << "no native tooltip beside the bubble";
}

TEST(Tooltip, KeyboardFocusShowsItAndEscapeHidesIt)
{
    OverlayWindow w;
    auto *button = new Button(QStringLiteral("Copy"), [] {});
    w.pageLayout->insertWidget(0, button);
    QCoreApplication::processEvents();
    Tooltip *tip = withTooltip(button, QStringLiteral("Copy to clipboard"));
    button->setFocus(Qt::TabFocusReason);
    // The bubble appears after the tooltip's delay, so the check polls instead of reading the
    // state once.
    QTRY_VERIFY_WITH_TIMEOUT(tip->isShown(), 2000);
    EXPECT_EQ(tip->bubble()->graphicsEffect(), nullptr)
        << "an effect renders the bubble again at every repaint";
    QPointer<ShadowUnderlay> shadow;
    // The shadow is found by type and position among the view's direct children. Sharing a parent
    // with the bubble puts both geometries in the same coordinates, so contains() can compare
    // them.
    for (QWidget *child : w.view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        auto *under = dynamic_cast<ShadowUnderlay *>(child);
        if (under && under->isVisible() && under->geometry().contains(tip->bubble()->geometry())) {
            shadow = under;
        }
    }
    ASSERT_TRUE(shadow) << "no shadow under the bubble";
    EXPECT_EQ(tip->bubble()->parentWidget(), w.view) << "floats in the container";
    EXPECT_TRUE(tip->bubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRect anchor(button->mapTo(w.view, QPoint()), button->size());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 8. A
    // button at y 20 and 32 high has bottom() 51, which puts the bubble at 60.
    EXPECT_EQ(tip->bubble()->geometry().top(), anchor.bottom() + 1 + 8);
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(tip->isShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shadow.isNull(); }))
        << "the shadow outlived its bubble";
}

TEST(Tooltip, AWindowClosedOrDestroyedWithItsBubbleShownEndsCleanly)
{
    // The bubble is a sibling of the window's content in the container view: hiding the anchor
    // (as the window goes) must not delete it while Qt walks those siblings.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto w = std::make_unique<OverlayWindow>();
        auto *button = new Button(QStringLiteral("Copy"), [] {});
        w->pageLayout->insertWidget(0, button);
        QCoreApplication::processEvents();
        Tooltip *tip = withTooltip(button, QStringLiteral("Copy to clipboard"));
        tip->showNow();
        ASSERT_TRUE(tip->isShown());
        // Taken while the bubble is shown, because after w.reset() the tooltip can no longer be
        // asked for it.
        const QPointer<QWidget> bubble = tip->bubble();
        if (destroy) {
            w.reset();
            EXPECT_TRUE(bubble.isNull());
        } else {
            w->window.hide();
            EXPECT_FALSE(tip->isShown());
            EXPECT_FALSE(bubble && bubble->isVisible());
            // No event loop runs here, so a pending deleteLater() has to be delivered by hand
            // before the pointer can turn null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(bubble.isNull()) << "deleted once the walk is over";
        }
    }
}
