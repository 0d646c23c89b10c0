/*
 * Holds a text laid out in advance to what Qt's own calls give, down to the pixel. Each case is
 * measured with QFontMetrics and drawn twice on equal transparent canvases, once by QPainter and
 * once by PreparedText, and the two images must match. Because the expected result is computed by
 * Qt during the run, no reference images are stored and the outcome does not hang on one
 * particular font. The other tests cover the sharing of a layout between equal requests, and
 * single lines placed on a baseline.
 */
#include "HaldenKit/Components/PreparedText.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Theme/Theme.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

enum class Face { body, caption, symbols, emoji };

// Fonts come from the theme's typography, so the cases use the sizes the theme sets and not
// numbers of their own.
QFont fontFor(Face face)
{
    const Theme &theme = Theme::default_();
    switch (face) {
    case Face::body:
        return theme.typography().bodyLarge().font();
    case Face::caption:
        return theme.typography().caption().font();
    case Face::symbols:
        return IconGlyphs::font(theme.typography().titleMedium().size);
    case Face::emoji: {
        QFont font = theme.typography().titleLarge().font();
        // The emoji family goes first so that it gets the first chance at a glyph; the theme's
        // family stays behind it for characters the first lacks, such as the letters of
        // "Snippets". The old family is read before the list replaces it.
        font.setFamilies({QStringLiteral("Noto Color Emoji"), font.family()});
        return font;
    }
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum.
    return {};
}

struct Case
{
    const char *name;
    QString text;
    Face face;
    QRect rect;
    int flags;
    // Defaulted so that a row names a direction only when it differs, as the right-to-left row
    // does.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

const int topLeft = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

// Rows of the omnibar and their edges: one line, wrapped lines, hard breaks, returns and tabs,
// a word wider than the line, a rectangle shorter than the text, centred words and symbols, an
// emoji, an empty text, and what is left to Qt (right alignment, a right-to-left line).
std::vector<Case> cases()
{
    return {
        {"title", QStringLiteral("Calendar Notes"), Face::body, {12, 7, 500, 22}, topLeft},
        {"wrapped title",
            QStringLiteral("Terminal emulator for the desktop with tabs and splits and profiles"),
            Face::body, {60, 3, 180, 200}, topLeft},
        {"path subtitle", QStringLiteral("/usr/share/applications/org.gnome.Calendar.desktop"),
            Face::caption, {60, 30, 512, 16}, topLeft},
        {"snippet lines", QStringLiteral("Dear team,\nthanks\r\nfor\tthe notes\n\nBest"),
            Face::caption, {4, 4, 300, 200}, topLeft},
        {"word wider than the line", QStringLiteral("Supercalifragilisticexpialidocious app"),
            Face::body, {8, 8, 90, 60}, topLeft},
        {"rectangle shorter than the text",
            QStringLiteral("one two three four five six seven eight nine ten"), Face::caption,
            {2, 2, 60, 20}, topLeft},
        {"badge", QStringLiteral("Recent"), Face::caption, {540, 0, 60, 56}, Qt::AlignCenter},
        {"badge wider than its box", QStringLiteral("Calculator"), Face::caption, {540, 0, 30, 56},
            Qt::AlignCenter},
        {"symbol", IconGlyphs::glyph(QStringLiteral("app")), Face::symbols, {16, 8, 40, 40},
            Qt::AlignCenter},
        {"emoji", QStringLiteral("✨"), Face::emoji, {16, 8, 40, 40}, Qt::AlignCenter},
        {"centred lines", QStringLiteral("first line\nsecond, longer line"), Face::body,
            {0, 0, 300, 120}, Qt::TextWordWrap | Qt::AlignCenter},
        {"bottom", QStringLiteral("at the bottom"), Face::body, {0, 0, 300, 120},
            Qt::AlignBottom | Qt::AlignLeft},
        {"empty", QString(), Face::body, {0, 0, 100, 40}, topLeft},
        {"right aligned", QStringLiteral("App"), Face::caption, {0, 0, 100, 40},
            Qt::AlignRight | Qt::AlignVCenter},
        {"right to left", QStringLiteral("\u05e9\u05dc\u05d5\u05dd hello"), Face::body,
            {0, 0, 200, 40}, topLeft, Qt::RightToLeft},
    };
}

// The fill is needed: a new QImage has uninitialised pixels, and two canvases could then differ
// where nothing was drawn. The size holds every rectangle in the table; the farthest right edge is
// 540 + 60 = 600 of 640.
QImage canvas()
{
    QImage image(640, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

TEST(PreparedTextTest, MeasuresAndDrawsAsQtsOwnTextCalls)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const QFont font = fontFor(c.face);
        // Only the width goes into the layout, not the position or height, so one object serves
        // both measurements and the drawing below.
        const auto prepared = PreparedText::get(c.text, font, c.rect.width(), c.flags, c.direction);
        // 1 << 20 is 1048576 pixels, tall enough that the height cuts nothing off and only the
        // width shapes the result.
        const QRect column(0, 0, c.rect.width(), 1 << 20);
        EXPECT_EQ(prepared->boundingRect(column),
            QFontMetrics(font).boundingRect(column, c.flags, c.text));
        // Now at the case's own offset and height, which may be too small: the ten-word row has 20
        // pixels for several wrapped lines, and must still report what Qt reports.
        EXPECT_EQ(prepared->boundingRect(c.rect),
            QFontMetrics(font).boundingRect(c.rect, c.flags, c.text));

        QImage qt = canvas();
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&qt);
            painter.setLayoutDirection(c.direction);
            painter.setPen(QColor(20, 40, 200));
            painter.setFont(font);
            painter.drawText(c.rect, c.flags, c.text);
        }
        QImage ours = canvas();
        {
            // Unlike the painter above, this one is given no font: draw has to use the font handed
            // to get. Pen and direction do come from the painter.
            QPainter painter(&ours);
            painter.setLayoutDirection(c.direction);
            painter.setPen(QColor(20, 40, 200));
            prepared->draw(painter, c.rect);
        }
        // Compares the whole canvas, so ink that strays outside the rectangle fails as well.
        EXPECT_TRUE(ours == qt);
    }
}

TEST(PreparedTextTest, ATextAskedForAgainIsTheOneAlreadyLaidOut)
{
    const QFont body = fontFor(Face::body);
    const auto first = PreparedText::get(QStringLiteral("Music Player"), body, 300, topLeft);
    // The comparison is of what get returned, not of the text inside it: an equal but separately
    // built layout would not pass.
    EXPECT_EQ(PreparedText::get(QStringLiteral("Music Player"), body, 300, topLeft), first);
    // Another width, flag set or font is another layout; a centred text wraps to no width.
    EXPECT_NE(PreparedText::get(QStringLiteral("Music Player"), body, 200, topLeft), first);
    // Text, width and flags are as in the first request, so the font alone has to tell the two
    // apart.
    EXPECT_NE(
        PreparedText::get(QStringLiteral("Music Player"), fontFor(Face::caption), 300, topLeft),
        first);
    // Qt::AlignCenter carries no TextWordWrap bit, so 40 and 90 give the same lines and may share
    // one layout. Adding that bit would make the width matter again.
    const auto centred = PreparedText::get(QStringLiteral("App"), body, 40, Qt::AlignCenter);
    EXPECT_EQ(PreparedText::get(QStringLiteral("App"), body, 90, Qt::AlignCenter), centred);
    EXPECT_EQ(first->text(), QStringLiteral("Music Player"));
}

TEST(PreparedTextTest, OneLineMeasuresAndDrawsAsAdvanceAndDrawTextOnABaseline)
{
    const struct
    {
        const char *name;
        QString text;
        Face face;
        // The left end of the baseline, not a top-left corner. Fractions such as 10.5, 17.37 check
        // that the position is not rounded differently from Qt.
        QPointF baseline;
    } lines[] = {
        {"label", QStringLiteral("Keyboard Shortcuts"), Face::body, {12, 20}},
        {"fractional baseline", QStringLiteral("Audio Input"), Face::caption, {10.5, 17.37}},
        {"trailing space", QStringLiteral("Words "), Face::body, {3.25, 30.5}},
        {"symbol", IconGlyphs::glyph(QStringLiteral("app")), Face::symbols, {16, 40}},
        {"emoji", QStringLiteral("Snippets ✨"), Face::emoji, {4, 50.75}},
        {"empty", QString(), Face::body, {0, 20}},
        // Two lines are not one: drawText's own handling.
        {"line feed", QStringLiteral("first\nsecond"), Face::body, {8, 24}},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(c.name);
        const QFont font = fontFor(c.face);
        // A width of 0 is harmless here because the flags ask for no wrapping; the lines break
        // only at a line feed in the text.
        const auto prepared = PreparedText::get(c.text, font, 0, Qt::AlignLeft | Qt::AlignTop);
        // The fractional metrics are used because the integer ones would round the advance. The
        // space at the end of "Words " counts towards it.
        EXPECT_DOUBLE_EQ(prepared->advance(), QFontMetricsF(font).horizontalAdvance(c.text));

        QImage qt = canvas();
        {
            QPainter painter(&qt);
            painter.setPen(QColor(200, 40, 20));
            painter.setFont(font);
            painter.drawText(c.baseline, c.text);
        }
        QImage ours = canvas();
        {
            QPainter painter(&ours);
            painter.setPen(QColor(200, 40, 20));
            // Here both painters get the font, so this test does not show whether drawLine could
            // do without it.
            painter.setFont(font);
            prepared->drawLine(painter, c.baseline);
        }
        EXPECT_TRUE(ours == qt);
    }
}
