/*
 * Checks that the recorder's messages fit their bubble without losing text. The bubble tests go
 * through the widgets: a fixture puts a FloatingOverlayView on a themed host,
 * viewModel->showMessage sends the text in, and the bubble's layout and rectangles are read back,
 * in the sweep over recorderMessages also its pixels. The clock moves only when a test advances
 * it, so a test that looks at position or pixels first steps through transitionMs. The final test
 * leaves the widgets out and calls MessageWithHotkeys::layout directly, with widths measured in
 * the theme's own font.
 */
#include "app/recorder/FloatingOverlayView.h"
#include "app/recorder/MessageBubble.h"
#include "app/recorder/MessageWithHotkeys.h"
#include "app/recorder/UnifiedRecorderView.h"
#include "tests/app/recorder/RecorderTestSupport.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractButton>
#include <QFontMetricsF>

namespace {

using MessageType = RecordingViewModel::MessageType;
using Layout = MessageWithHotkeys::Layout;

// One row of the message sweep. The name only labels a failing case in the trace. persistent comes
// last with a default, so that rows for passing messages can leave it off.
struct Message
{
    const char *name;
    QString text;
    MessageType type;
    bool persistent = false;
};

// What the recorder puts in the bubble: the failure texts of a dictation (with the view model's
// "✗ " in front), the paste and developer-mode notices and the bar's hints with long shortcuts.
QList<Message> recorderMessages()
{
    // Puts the mark and the error type on a failure text, so the rows below carry the bare reason
    // and the width under test still includes the mark.
    const auto error = [](const char *name, const QString &reason) {
        return Message {name, QStringLiteral("✗ ") + reason, MessageType::error};
    };
    return {
        error("network", QStringLiteral("Network error - check connection")),
        error("rate limited for", QStringLiteral("Rate limited - wait 120s")),
        error("rate limited", QStringLiteral("Rate limited - try again later")),
        error("no key", QStringLiteral("API key not set - tap to open Settings")),
        error("invalid key", QStringLiteral("Invalid API key - check Settings")),
        error("empty", QStringLiteral("No transcription returned")),
        error("timeout", QStringLiteral("Request timed out - try again")),
        error("encoding", QStringLiteral("Audio encoding failed")),
        error("model",
            QStringLiteral("Model 'google/gemini-2.5-flash-preview-09-2025' is not "
                           "available. Please select a different model.")),
        error("ai response", QStringLiteral("Invalid response from AI: missing choices")),
        error("server", QStringLiteral("Server error (503): upstream provider unavailable")),
        error("server status", QStringLiteral("Server error: HTTP 502")),
        error("cancelled", QStringLiteral("Request was cancelled.")),
        error("server response", QStringLiteral("Invalid server response")),
        error("stream", QStringLiteral("Failed to start recording stream")),
        error("terms", QStringLiteral("Dictionary too long (max 1,000 characters)")),
        error("instructions", QStringLiteral("Instructions too long (max 1,000 characters)")),
        error("no audio", QStringLiteral("No audio recorded")),
        error("api error", QStringLiteral("Transcription failed: Unsupported audio format")),
        error("server busy", QStringLiteral("Server error - try again")),
        {"recording failed", QStringLiteral("✗ Recording failed. Start again."),
            MessageType::error},
        {"copied", QStringLiteral("✓ Text copied - Paste with Ctrl+V"), MessageType::success},
        {"clipboard", QStringLiteral("✓ Copied to clipboard"), MessageType::success},
        {"backend", QStringLiteral("Switched to Production backend"), MessageType::neutral},
        {"unlocked", QStringLiteral("🔓 Developer mode unlocked!"), MessageType::neutral},
        {"always hover", QStringLiteral("Always Hover disabled"), MessageType::neutral},
        {"persistent info", QStringLiteral("Model download finished - restart to use it"),
            MessageType::info, true},
        {"start hint", QStringLiteral("Start recording [key:Ctrl + Alt + Shift + Space]"),
            MessageType::neutral},
        {"idle hint",
            QStringLiteral("Click or use [key:Ctrl + Alt + Shift + Space] to start recording"),
            MessageType::neutral},
        {"cancel hint", QStringLiteral("Cancel recording [key:Ctrl + Alt + Shift + Escape]"),
            MessageType::neutral},
        {"retry hint", QStringLiteral("Retry transcription [key:Ctrl + Alt + Shift + Space]"),
            MessageType::neutral},
    };
}

// Appends the runs in layout order with nothing put between them. A space at which a line breaks
// must therefore still be in some run, or the result would come out shorter than the message.
QString joined(const Layout &layout)
{
    QString text;
    for (const MessageWithHotkeys::Run &run : layout.runs) {
        text += run.text;
    }
    return text;
}

// The text a complete layout has to reproduce: the parts with the key markup gone, so "Start
// recording [key:Alt + D]" becomes "Start recording Alt + D". It relies on
// MessageWithHotkeys::parts, whose splitting has its own test.
QString withoutKeyMarks(const QString &message)
{
    QString text;
    for (const MessageWithHotkeys::MessagePart &part : MessageWithHotkeys::parts(message)) {
        text += part.text;
    }
    return text;
}

// Pixels of the row band inside rect that differ clearly from the card's surface.
int inkIn(const QImage &image, const QRectF &rect, const QColor &surface)
{
    int ink = 0;
    // toAlignedRect rounds outwards, so pixels cut by a fractional edge are counted too. Clipping
    // to the image keeps pixelColor within bounds, and a rect wholly outside it leaves nothing to
    // loop over and gives 0.
    const QRect r = rect.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // The tolerance of 40 leaves faint differences in shade out of the count, so only
            // clearly visible marks are ink.
            if (!colorNear(image.pixelColor(x, y), surface, 40)) {
                ++ink;
            }
        }
    }
    return ink;
}

// A bubble in its real overlay under a chosen theme. viewModel, defaults and clock come from
// RecorderFixture, which as the base is constructed before host and the overlay that uses them.
struct FitFixture : RecorderFixture
{
    explicit FitFixture(const Theme &theme)
    {
        // The theme and its colour scheme go on the host before the overlay is created, so the
        // overlay and its bubble are built under them.
        HUI::withTheme(&host, theme);
        // As under the panel's theme root: the text colour follows the theme's scheme.
        HUI::withThemeColorScheme(&host);
        overlay = new FloatingOverlayView(*viewModel, defaults, &host);
        bubble = overlay->messageBubble();
    }
    QWidget host;
    FloatingOverlayView *overlay;
    MessageBubble *bubble;
};

TEST(MessageBubbleFit, EveryRecorderMessageIsDrawnWholeInsideTheCard)
{
    for (const Theme *theme : {&Theme::light(), &Theme::dark()}) {
        const char *themeName = theme == &Theme::light() ? "light" : "dark";
        // The height of the hot-key font serves as the row pitch for every line, including lines
        // without a key. The card height and the bands searched for ink are both worked out from
        // it.
        const double lineHeight = QFontMetricsF(MessageWithHotkeys::hotkeyFont(*theme)).height();
        for (const Message &m : recorderMessages()) {
            SCOPED_TRACE(std::string(m.name) + ", " + themeName);
            // A new fixture for each message and theme, so no earlier message or unfinished
            // transition can affect the measurements.
            FitFixture f(*theme);
            f.viewModel->showMessage(m.text, m.type, m.persistent, {}, 10);
            // Runs the whole entrance, so that b.y() is the resting position and the rendered
            // image shows the bubble fully faded in. The message lasts 10 seconds and is still
            // current afterwards.
            f.clock.advance(MessageBubble::transitionMs);
            const MessageBubble &b = *f.bubble;
            const Layout &layout = b.textLayout();
            const QRectF card = b.cardRect();
            const QRectF column = b.columnRect();

            // The card stays inside the panel with its 12-point sides, the bubble above the bar.
            EXPECT_LE(b.width(), FloatingOverlayView::areaWidth);
            EXPECT_GE(card.left(), 12);
            EXPECT_LE(card.right(), b.width() - 12);
            EXPECT_GE(b.y(), 0);
            // The text column keeps the card's 16-point sides and 12-point top and bottom, and
            // clear of the dismiss button.
            EXPECT_GE(column.left(), card.left() + 16);
            // The 1e-9 here and below absorbs floating-point rounding where two edges are meant to
            // coincide.
            EXPECT_LE(column.right(), card.right() - 16 + 1e-9);
            EXPECT_LE(column.bottom(), card.bottom() - 12 + 1e-9);
            if (m.persistent) {
                EXPECT_LE(column.right(), b.dismissButton()->geometry().left());
            }
            // Every character is laid out, nothing elided, every line within the column.
            EXPECT_FALSE(layout.elided);
            // Checks the characters themselves as well as the elided flag, so text dropped or
            // repeated at a line break fails even if the layout reports itself complete.
            EXPECT_EQ(joined(layout), withoutKeyMarks(m.text));
            EXPECT_LE(layout.size.width(), column.width() + 1e-9);
            EXPECT_LE(layout.size.height(), column.height() + 1e-9);
            // A wrapped message makes the card taller by its extra lines.
            EXPECT_GE(card.height(), std::ceil(layout.lineCount * lineHeight + 24) - 1);

            // Each line is drawn: ink in its band inside the column.
            const QImage image = renderWidget(f.bubble);
            // The reference colour for both ink counts below, made opaque so that it can be
            // compared with rendered pixels.
            const QColor surface = opaque(theme->bgColor.default_);
            for (int line = 0; line < layout.lineCount; ++line) {
                // Line n starts n row heights below the column's top, so the third line's band
                // begins at column.top() + 2 * lineHeight. The band spans the full column,
                // wherever the text sits in it.
                const QRectF band(
                    column.left(), column.top() + line * lineHeight, column.width(), lineHeight);
                // Asking for more than 10 pixels keeps a few stray ones, such as the edge of a
                // neighbouring line, from passing as a drawn line.
                EXPECT_GT(inkIn(image, band, surface), 10) << "line " << line;
            }
            // Nothing is drawn between the column and the card's right edge (the outline aside),
            // as it would be by a line running on past the column.
            const double right = m.persistent ? b.dismissButton()->geometry().left() : card.right();
            // The strip begins 2 points after the column and stops 2 points short of the outline
            // or dismiss button, hence the 4 taken off the width. With a column ending 16 points
            // before the card's edge, 12 points remain to be searched.
            const QRectF margin(
                column.right() + 2, column.top(), right - column.right() - 4, column.height());
            // With a dismiss button the column may reach right up to it, which makes the width
            // zero or negative and leaves nothing to search.
            if (margin.width() > 0) {
                EXPECT_EQ(inkIn(image, margin, surface), 0);
            }
        }
    }
}

TEST(MessageBubbleFit, LongMessagesWrapAndTheCardGrows)
{
    // One bubble takes three messages in a row without a clock step, so its layout and card size
    // have to follow showMessage at once and not wait for the transition.
    FitFixture f(Theme::light());
    f.viewModel->showMessage(
        QStringLiteral("✗ No audio recorded"), MessageType::error, false, {}, 10);
    const double oneLine = f.bubble->cardRect().height();
    EXPECT_EQ(f.bubble->textLayout().lineCount, 1);
    f.viewModel->showMessage(QStringLiteral("✗ Dictionary too long (max 1,000 characters)"),
        MessageType::error, false, {}, 10);
    EXPECT_EQ(f.bubble->textLayout().lineCount, 2);
    EXPECT_GT(f.bubble->cardRect().height(), oneLine);
    // The hint's key stays whole on its line.
    f.viewModel->showMessage(
        QStringLiteral("Click or use [key:Ctrl + Alt + Shift + Space] to start recording"),
        MessageType::neutral, false, {}, 10);
    // Counting the runs as well as comparing their text catches a key split over two lines: it
    // would give two key runs, neither holding the full shortcut.
    int keys = 0;
    for (const MessageWithHotkeys::Run &run : f.bubble->textLayout().runs) {
        if (run.isHotkey) {
            ++keys;
            EXPECT_EQ(run.text, QStringLiteral("Ctrl + Alt + Shift + Space"));
        }
    }
    EXPECT_EQ(keys, 1);
    EXPECT_GT(f.bubble->textLayout().lineCount, 1);
}

TEST(MessageBubbleFit, TextTooLongForThePanelEndsInAnEllipsisAboveTheBar)
{
    FitFixture f(Theme::dark());
    QString reason = QStringLiteral("✗ Server error (500): ");
    // Sixty repeats of nine characters after a prefix of 22 make 562 characters, far more than the
    // space above the bar can hold.
    for (int i = 0; i < 60; ++i) {
        reason += QStringLiteral("upstream ");
    }
    f.viewModel->showMessage(reason, MessageType::error, false, {}, 10);
    f.clock.advance(MessageBubble::transitionMs);
    const Layout &layout = f.bubble->textLayout();
    EXPECT_TRUE(layout.elided);
    // U+2026 is the single ellipsis character. It has to be in the last run, so the cut falls at
    // the end of the message and the beginning stays readable.
    EXPECT_TRUE(layout.runs.last().text.endsWith(QChar(0x2026)));
    EXPECT_GE(f.bubble->y(), 0);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge.
    // However long the text, the 12-point gap to the bar remains.
    EXPECT_LE(f.bubble->geometry().bottom() + 1, f.overlay->recorderBar()->y() - 12);
    EXPECT_LE(layout.size.width(), f.bubble->columnRect().width() + 1e-9);
}

TEST(MessageWithHotkeys, BreaksAtWordsKeepsKeysWholeAndSplitsOverlongWords)
{
    const Theme &theme = Theme::light();
    const QFontMetricsF plain(MessageWithHotkeys::plainFont(theme));
    struct Case
    {
        const char *name;
        QString message;
        double width;
        int lines;
    };
    // Measured with its trailing space. A width of word + 1 holds one "recording " but not a
    // second, which forces one word per line whatever font the theme uses.
    const double word = plain.horizontalAdvance(QStringLiteral("recording "));
    // Each row gives a width and the line count it must lead to. The 26 letters at the width of
    // "abcdefghij" need three lines, since a word wider than the line may break inside. An empty
    // message still counts as one line, so its layout has a height.
    const Case cases[] = {
        {"fits on one line", QStringLiteral("Start recording [key:Alt + D]"), 1e6, 1},
        {"one word a line", QStringLiteral("recording recording recording"), word + 1, 3},
        {"key on its own line", QStringLiteral("recording [key:recording]"), word + 1, 2},
        {"overlong word breaks anywhere", QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
            plain.horizontalAdvance(QStringLiteral("abcdefghij")), 3},
        {"empty", QString(), 10, 1},
    };
    for (const Case &c : cases) {
        const Layout layout = MessageWithHotkeys::layout(c.message, theme, c.width);
        EXPECT_EQ(layout.lineCount, c.lines) << c.name;
        EXPECT_LE(layout.size.width(), c.width) << c.name;
        EXPECT_EQ(joined(layout), withoutKeyMarks(c.message)) << c.name;
        EXPECT_FALSE(layout.elided) << c.name;
    }
    // The final argument caps the lines at 2. The four words would take four lines at this width,
    // so the rest is cut, and the width limit must hold with the ellipsis included.
    const Layout two = MessageWithHotkeys::layout(
        QStringLiteral("recording recording recording recording"), theme, word + 1, 2);
    EXPECT_EQ(two.lineCount, 2);
    EXPECT_TRUE(two.elided);
    EXPECT_LE(two.size.width(), word + 1);
    EXPECT_TRUE(two.runs.last().text.endsWith(QChar(0x2026)));
}

} // namespace
