#include "HaldenKit/Components/TextGlyphs.h"
#include "HaldenKit/Components/Text.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

QImage drawn(const QString &emoji, int pixelSize)
{
    Text label(emoji);
    QFont font = label.font();
    font.setPixelSize(pixelSize);
    label.font(font);
    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label.render(&image);
    return image;
}

bool hasColour(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && c.hsvSaturation() > 60) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Each size is one this program has not drawn before: the first drawing loads the glyphs itself,
// the one after preparing finds them loaded, and both show the same pixels.
TEST(TextGlyphsTest, PreparedEmojiDrawAsTheyDidUnprepared)
{
    struct Case
    {
        const char *name;
        QString emoji;
        int pixelSize;
    };
    const Case cases[] = {
        {"one code point", QStringLiteral("\U0001F527"), 17},
        {"with a variation selector", QStringLiteral("\u2702\uFE0F"), 19},
        {"a flag of two letters", QStringLiteral("\U0001F1E9\U0001F1EA"), 21},
        {"a letter and an emoji", QStringLiteral("a\u2728"), 23},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const QImage unprepared = drawn(row.emoji, row.pixelSize);
        ASSERT_TRUE(hasColour(unprepared)) << "drawn in the colour-emoji font";
        Text again(row.emoji);
        QFont font = again.font();
        font.setPixelSize(row.pixelSize);
        again.font(font);
        prepareGlyphs(again);
        EXPECT_EQ(drawn(row.emoji, row.pixelSize), unprepared);
    }
}
