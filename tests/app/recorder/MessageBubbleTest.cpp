/*
 * Checks how a status message becomes a bubble above the recorder bar: how its text is split, how
 * it is styled, where it sits, which clicks it takes and when it goes. Messages enter through
 * viewModel->showMessage, and the overlay's bubble is then queried, rendered or clicked. Time
 * passes only through the fixture's clock, which drives both the expiry and the fade, so the tests
 * can stop just before and just after a change. When a message ends, the view model drops it at
 * once, while the bubble keeps its text and stays unhidden for another transitionMs.
 */
#include "app/recorder/MessageBubble.h"
#include "app/recorder/FloatingOverlayView.h"
#include "app/recorder/MessageWithHotkeys.h"
#include "app/recorder/UnifiedRecorderView.h"
#include "tests/app/recorder/RecorderTestSupport.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractButton>
#include <QTest>

namespace {

using MessageType = RecordingViewModel::MessageType;
using Part = MessageWithHotkeys::MessagePart;

TEST(MessageWithHotkeys, SplitsKeySpansFromPlainText)
{
    struct Case
    {
        const char *name;
        QString message;
        QList<Part> parts;
    };
    // The expected lists are compared whole, so order, flags and the number of parts all count. A
    // span that is empty or never closed stays within a single plain part together with the text
    // around it, and an empty message gives an empty list, not one empty part.
    const Case cases[] = {
        {"bar hint", QStringLiteral("Start recording [key:Alt + D]"),
            {{QStringLiteral("Start recording "), false}, {QStringLiteral("Alt + D"), true}}},
        {"key in the middle", QStringLiteral("Click or use [key:Alt + D] to start recording"),
            {{QStringLiteral("Click or use "), false}, {QStringLiteral("Alt + D"), true},
                {QStringLiteral(" to start recording"), false}}},
        {"adjacent spans", QStringLiteral("[key:Ctrl][key:Esc]"),
            {{QStringLiteral("Ctrl"), true}, {QStringLiteral("Esc"), true}}},
        {"spaces belong to the key", QStringLiteral("Go [key: Alt ]"),
            {{QStringLiteral("Go "), false}, {QStringLiteral(" Alt "), true}}},
        {"empty span stays plain", QStringLiteral("a [key:] b"),
            {{QStringLiteral("a [key:] b"), false}}},
        {"unclosed span stays plain", QStringLiteral("a [key:Alt"),
            {{QStringLiteral("a [key:Alt"), false}}},
        {"no spans", QStringLiteral("✓ Text copied - Paste with Ctrl+V"),
            {{QStringLiteral("✓ Text copied - Paste with Ctrl+V"), false}}},
        {"empty message", QString(), {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MessageWithHotkeys::parts(c.message), c.parts) << c.name;
    }
}

// Puts the bubble in its real overlay, by default in the light theme. As the base class,
// RecorderFixture has viewModel and defaults ready before the overlay takes them.
struct BubbleFixture : RecorderFixture
{
    explicit BubbleFixture(const Theme &theme = Theme::light())
    {
        HUI::withTheme(&host, theme);
        overlay = new FloatingOverlayView(*viewModel, defaults, &host);
        bubble = overlay->messageBubble();
    }
    // Samples the middle of the card's top edge, where the outline runs. The image is of the
    // bubble alone, so cardRect applies to it without any offset. Advance the clock through the
    // entrance first, or the colour is read from a bubble that is still fading in.
    QColor outlinePixel()
    {
        const QImage image = renderWidget(bubble);
        const QRectF card = bubble->cardRect();
        return pixel(image, QPointF(card.center().x(), card.top()));
    }
    QWidget host;
    FloatingOverlayView *overlay;
    MessageBubble *bubble;
};

TEST(MessageBubble, StylesFollowTheMessageType)
{
    struct Case
    {
        const char *name;
        MessageType type;
        QString icon;
        QColor outline;
    };
    // An empty icon string means the type has no icon, as for success and neutral. The outlines
    // are fixed colours, compared with a small tolerance because they are read from rendered
    // pixels.
    const Case cases[] = {
        {"info", MessageType::info, QStringLiteral("info.circle.fill"), QColor(0x7f, 0xc8, 0xf8)},
        {"success", MessageType::success, QString(), QColor(0x2c, 0x4c, 0x3b)},
        {"error", MessageType::error, QStringLiteral("exclamationmark.triangle.fill"),
            QColor(0xC2, 0x3B, 0x23)},
        {"neutral", MessageType::neutral, QString(), QColor::fromRgbF(0.3f, 0.3f, 0.3f)},
    };
    for (const Case &c : cases) {
        BubbleFixture f;
        f.viewModel->showMessage(QStringLiteral("Message"), c.type, false, {}, 5);
        f.clock.advance(MessageBubble::transitionMs);
        EXPECT_EQ(MessageBubble::iconName(c.type), c.icon) << c.name;
        EXPECT_TRUE(colorNear(f.outlinePixel(), c.outline, 3)) << c.name;
        // isVisibleTo asks whether the button would show if the bubble did, so the answer does not
        // depend on the host being on screen. A message that is neither persistent nor given an
        // action has no dismiss button and is not clickable.
        EXPECT_FALSE(f.bubble->dismissButton()->isVisibleTo(f.bubble)) << c.name;
        EXPECT_FALSE(f.bubble->isClickable()) << c.name;
    }
    EXPECT_EQ(MessageBubble::iconColor(MessageType::error), QColor(0xFF, 0x6B, 0x6B));
}

TEST(MessageBubble, SitsASmallSpacingAboveTheBarAndTakesThePointerOnlyWhereItIs)
{
    BubbleFixture f;
    // isHidden looks at the bubble's own state, whereas isVisible would also be false for as long
    // as the host is not shown.
    EXPECT_TRUE(f.bubble->isHidden());
    f.viewModel->showMessage(
        QStringLiteral("✓ Text copied - Paste with Ctrl+V"), MessageType::success, false, {}, 4);
    ASSERT_FALSE(f.bubble->isHidden());
    // It fades in while sliding down from above the top edge.
    f.clock.advance(MessageBubble::transitionMs / 2);
    // The wide range only requires the fade to be well under way at half time, without tying the
    // test to one easing curve.
    EXPECT_GT(f.bubble->presence(), 0.2);
    EXPECT_LT(f.bubble->presence(), 0.8);
    const int halfway = f.bubble->y();
    f.clock.advance(MessageBubble::transitionMs / 2);
    EXPECT_EQ(f.bubble->presence(), 1.0);
    EXPECT_LT(halfway, f.bubble->y());
    const QRect bar = f.overlay->recorderBar()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so one is added before comparing with
    // the 12-point gap.
    EXPECT_EQ(f.bubble->geometry().bottom() + 1, bar.top() - 12);
    // Twice x plus the width equals 300 when the bubble is centred in the panel. An odd width
    // cannot be centred exactly: 251 wide at x = 24 gives 299, so a difference of 1 is allowed.
    EXPECT_LE(std::abs(2 * f.bubble->x() + f.bubble->width() - 300), 1) << "centred";
    // Card: the text with 16-point sides and 12-point top and bottom.
    const QSizeF text = MessageWithHotkeys::naturalSize(
        QStringLiteral("✓ Text copied - Paste with Ctrl+V"), Theme::light());
    // The 24 is the 12-point padding at top and bottom and the 32 below is the 16-point side
    // twice. Both are rounded up, so the card is never smaller than its text needs.
    EXPECT_EQ(f.bubble->cardRect().height(), std::ceil(text.height() + 24));
    EXPECT_EQ(f.bubble->cardRect().width(), std::ceil(text.width() + 32));
    const QRegion expected
        = QRegion(bar) + QRegion(f.bubble->cardRect().toAlignedRect()).translated(f.bubble->pos());
    // The region is in overlay coordinates, so the card is moved by the bubble's position. The
    // bubble's own padding around the card is left out, and clicks there are not taken by this
    // message, which has no action.
    EXPECT_EQ(f.overlay->inputRegion(), expected);
    // The card is the surface colour.
    const QImage image = renderWidget(f.bubble);
    // Six points in and three down lies inside the outline but before the 16-point sides and
    // 12-point top of the text, so the sample meets neither.
    EXPECT_TRUE(colorNear(pixel(image, f.bubble->cardRect().topLeft() + QPointF(6, 3)),
        opaque(Theme::light().bgColor.default_)));
}

TEST(MessageBubble, AccessibilityWarningIsALinkWithDismissAndClickAction)
{
    BubbleFixture f;
    int actions = 0;
    f.viewModel->showMessage(
        QStringLiteral("Accessibility permission required\nClick here to enable auto-paste"),
        MessageType::error, true, [&] { ++actions; }, 5);
    f.clock.advance(MessageBubble::transitionMs);
    EXPECT_TRUE(f.bubble->isClickable());
    EXPECT_FALSE(f.bubble->linkRect().isNull());
    // The lines wrap inside the card rather than running past it.
    EXPECT_LE(f.bubble->cardRect().right(), f.bubble->width() - 12);
    // The link has to end before the dismiss button begins, so that the two click targets do not
    // overlap.
    EXPECT_LE(f.bubble->linkRect().right(), f.bubble->dismissButton()->geometry().left());
    EXPECT_TRUE(f.bubble->dismissButton()->isVisibleTo(f.bubble));
    EXPECT_EQ(f.bubble->dismissButton()->toolTip(), QStringLiteral("Dismiss"));
    // The link has a tooltip of its own. Elsewhere on the bubble, as at its corner below, the more
    // general one applies.
    EXPECT_EQ(f.bubble->toolTipAt(f.bubble->linkRect().center()),
        QStringLiteral("Click to open System Settings"));
    EXPECT_EQ(f.bubble->toolTipAt(QPointF(2, 2)), QStringLiteral("Click to open settings"));
    EXPECT_TRUE(colorNear(f.outlinePixel(), QColor(0xC2, 0x3B, 0x23), 3));
    // The whole padded area takes the pointer.
    EXPECT_EQ(f.bubble->hitRegion(), QRegion(f.bubble->rect()));

    // A click anywhere runs the action; the dismiss button clears the message.
    QTest::mouseClick(f.bubble, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(actions, 1);
    // A persistent message does not expire.
    f.clock.advance(60000);
    // The message was sent with a duration of 5 seconds and is still there after 60, so the
    // persistent flag overrides the duration.
    EXPECT_TRUE(f.viewModel->statusMessage());
    QTest::mouseClick(f.bubble->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(f.viewModel->statusMessage());
    EXPECT_TRUE(f.bubble->hitRegion().isEmpty()) << "a bubble on its way out takes no clicks";
    f.clock.advance(MessageBubble::transitionMs);
    EXPECT_TRUE(f.bubble->isHidden());
}

TEST(MessageBubble, ClickHereLinesAndHotkeyMessages)
{
    // None of these messages carries an action, so whether a link appears depends on the text
    // alone: it takes a second line with a capitalised "Click here".
    BubbleFixture f;
    // Without a line feed: one line in the default colour, no link.
    f.viewModel->showMessage(
        QStringLiteral("Click here to retry"), MessageType::info, false, {}, 3);
    EXPECT_TRUE(f.bubble->linkRect().isNull());
    // Three lines: only the first two are drawn, the second as the link.
    f.viewModel->showMessage(
        QStringLiteral("one\nClick here two\nthree"), MessageType::info, false, {}, 3);
    EXPECT_FALSE(f.bubble->linkRect().isNull());
    // Kept as the height of two lines, so the single-line message further down can be shown to
    // shrink the card again.
    const double twoLines = f.bubble->cardRect().height();
    // Lower case is no link: the message goes through the hot-key row on one line.
    f.viewModel->showMessage(QStringLiteral("click here"), MessageType::info, false, {}, 3);
    EXPECT_TRUE(f.bubble->linkRect().isNull());
    EXPECT_LT(f.bubble->cardRect().height(), twoLines);
    EXPECT_FALSE(f.bubble->isClickable());
}

TEST(MessageBubble, FollowsTheMessageUntilItExpiresOnTheClock)
{
    BubbleFixture f;
    f.viewModel->showMessage(
        QStringLiteral("Switched to Production backend"), MessageType::neutral, false, {}, 2);
    // One millisecond short of the 2 seconds the message was given.
    f.clock.advance(1999);
    EXPECT_FALSE(f.bubble->isHidden());
    // A new message replaces the old one in place and brings its own expiry.
    f.viewModel->showMessage(
        QStringLiteral("✓ Copied to clipboard"), MessageType::success, false, {}, 1);
    EXPECT_EQ(f.bubble->message(), QStringLiteral("✓ Copied to clipboard"));
    // By now 2998 ms have passed in total, beyond the first message's 2000. The bubble only stays
    // if replacing a message also cancels its expiry; the next millisecond completes the new
    // message's own second.
    f.clock.advance(999);
    EXPECT_FALSE(f.bubble->isHidden());
    f.clock.advance(1);
    EXPECT_FALSE(f.viewModel->statusMessage());
    // The overlay gives up the card's area as soon as the message expires, so during the fade-out
    // the bar alone takes the pointer.
    EXPECT_EQ(f.overlay->inputRegion(), QRegion(f.overlay->recorderBar()->geometry()));
    EXPECT_FALSE(f.bubble->isHidden()) << "still fading out";
    // The bubble keeps the old text while it fades, though the view model no longer has a message,
    // so it does not go blank on its way out.
    EXPECT_EQ(f.bubble->message(), QStringLiteral("✓ Copied to clipboard"));
    f.clock.advance(MessageBubble::transitionMs);
    EXPECT_TRUE(f.bubble->isHidden());
}

TEST(MessageBubble, TextFromDataIsDrawnAsPlainText)
{
    BubbleFixture f;
    // Markup both outside and inside a key span, so the plain part and the key part are each
    // covered. Drawn literally it is 26 characters without the key marks, against 8 for "bold &
    // x", which is why the width must be more than double.
    const QString html = QStringLiteral("<b>bold</b> &amp; [key:<i>x</i>]");
    f.viewModel->showMessage(html, MessageType::error, false, {}, 3);
    const QList<Part> parts = MessageWithHotkeys::parts(html);
    // ASSERT stops the test here if the split is wrong, as parts[1] on the next line needs a
    // second element.
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].text, QStringLiteral("<i>x</i>"));
    // Wider than the same words rendered as markup would be: the tags are drawn as characters.
    EXPECT_GT(MessageWithHotkeys::naturalSize(html, Theme::light()).width(),
        MessageWithHotkeys::naturalSize(QStringLiteral("bold & x"), Theme::light()).width() * 2);
}

} // namespace
