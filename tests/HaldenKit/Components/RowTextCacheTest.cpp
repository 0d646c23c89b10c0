/*
 * Holds a cache of drawn row texts to Qt's own output: each text is drawn by QPainter with elision
 * and again through the cache, and the images must be equal. Every case goes through the cache
 * twice, so that a stored entry is compared as well as a new one. A last test checks that the
 * number of entries stays within the given capacity.
 */
#include "HaldenKit/Components/RowTextCache.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/TypographyToken.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Draws onto white either as Qt does or from the cache.
QImage drawn(const QRectF &box, const QString &text, const QFont &font, Qt::LayoutDirection direction,
    Qt::TextElideMode mode, RowTextCache *cache)
{
    QImage image(260, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // All painter state is set before the paths part, so both start from the same font, pen and
    // direction. The cache is passed none of these and has to take them from the painter.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(direction);
    painter.setFont(font);
    painter.setPen(QColor(0x1f, 0x23, 0x28));
    if (cache) {
        cache->draw(painter, box, text, mode);
    } else {
        // AlignLeading follows the painter's layout direction, so right-to-left rows start at the
        // right edge. The width for eliding is cut to an integer: the 180.5 wide box elides at
        // 180, and the cache has to agree.
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(text, mode, int(box.width())));
    }
    return image;
}

TEST(RowTextCache, DrawsWhatQtDrawsForEveryText)
{
    struct Case
    {
        const char *name;
        QString text;
        QRectF box;
        Qt::LayoutDirection direction;
    };
    const QRectF row(12, 8, 220, 41);
    // Order matters in places: the narrower row repeats the text before it, so an entry made for
    // 220 pixels must not be reused at 120. Heights of 41 and 40 leave an odd and an even
    // remainder around the line, which tests how the centring rounds.
    const Case cases[] = {
        {"fits", "application application 0", row, Qt::LeftToRight},
        {"elided at the end", "quarterly review summary travel plan notes meeting journal", row,
            Qt::LeftToRight},
        {"the same text narrower", "quarterly review summary travel plan notes meeting journal",
            QRectF(12, 8, 120, 41), Qt::LeftToRight},
        {"an even height left over", "apricot", QRectF(12, 8, 220, 40), Qt::LeftToRight},
        {"a box off the pixel grid", "apricot", QRectF(12.5, 8.25, 180.5, 41), Qt::LeftToRight},
        {"Hebrew right to left", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", row,
            Qt::RightToLeft},
        {"Arabic elided at its start", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
            "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 \u0645\u0631\u062d\u0628\u0627",
            QRectF(12, 8, 120, 41), Qt::RightToLeft},
        {"a Latin text right to left", "draft editor", row, Qt::RightToLeft},
        {"emoji", "Family \U0001F468\u200D\U0001F469\u200D\U0001F467 and \U0001F1EF\U0001F1F5", row,
            Qt::LeftToRight},
        {"tabs and line breaks", "first\tsecond\nthird\r\nfourth", row, Qt::LeftToRight},
        {"trailing spaces", "spaced   ", row, Qt::RightToLeft},
        {"empty", "", row, Qt::LeftToRight},
    };
    // One cache serves both fonts, so the second pass meets the same texts and boxes again and
    // fails if entries are not told apart by font.
    RowTextCache cache;
    for (const QFont &font : {uiFont(14, FontWeight::regular, FontDesign::default_),
             uiFont(12, FontWeight::semibold, FontDesign::default_)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // The ellipsis goes where reading ends: on the left for right-to-left rows, the Latin
            // one included.
            const Qt::TextElideMode mode = c.direction == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight;
            const QImage qt = drawn(c.box, c.text, font, c.direction, mode, nullptr);
            EXPECT_EQ(drawn(c.box, c.text, font, c.direction, mode, &cache), qt);
            EXPECT_EQ(drawn(c.box, c.text, font, c.direction, mode, &cache), qt) << "drawn again from the cache";
        }
    }
}

TEST(RowTextCache, KeepsAtMostItsCapacity)
{
    RowTextCache cache(4);
    QImage image(100, 30, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Ten different texts against room for four, so from the fifth on an entry has to go. The size
    // is checked after each draw, not just at the end. The pixels are never looked at, which is
    // why the image is not filled.
    for (int i = 0; i < 10; ++i) {
        cache.draw(painter, QRectF(0, 0, 100, 30), QString::number(i), Qt::ElideRight);
        EXPECT_LE(cache.size(), 4);
    }
}

} // namespace
