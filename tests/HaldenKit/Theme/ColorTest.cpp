/*
 * Pins down how hex strings turn into colours and how a clear colour differs from one with zero
 * alpha. A table runs strings, many of them malformed, through Color::fromHex and compares 8-bit
 * channels; bad input yields black or a partly read number, not clear. The second test follows
 * opacity and equality from there.
 */
#include "HaldenKit/Theme/Color.h"

#include <gtest/gtest.h>

TEST(Color, FromHexTable)
{
    struct Row
    {
        const char16_t *input;
        int r, g, b, a;
    };
    // Three digits are doubled, so abc gives 0xaa, 0xbb, 0xcc; eight are read with alpha first.
    // The scan stops at the first bad digit: 12G456 yields 0x12, which is blue 18. 0x1f2328 counts
    // as eight characters, hence alpha 0.
    const Row rows[] = {
        {u"#1f2328", 31, 35, 40, 255},
        {u"abc", 170, 187, 204, 255},
        {u"#80FF0000", 255, 0, 0, 128},
        {u"#12345", 0, 0, 0, 255},
        {u"#GG0000", 0, 0, 0, 255},
        {u"12G456", 0, 0, 18, 255},
        {u"0x1f2328", 31, 35, 40, 0},
        {u"", 0, 0, 0, 255},
        {u"#fff", 255, 255, 255, 255},
        {u"ff0000", 255, 0, 0, 255},
        {u"#ABCDEF", 171, 205, 239, 255},
        {u"#abcdef", 171, 205, 239, 255},
        {u"#00ffffff", 255, 255, 255, 0},
        {u"#ff000000", 0, 0, 0, 255},
        {u" #ABC; ", 170, 187, 204, 255},
        {u"#12 34 56", 0, 0, 18, 0}, // eight characters: the scan stops after 12
        {u"#1234 56", 0, 0, 0, 255}, // seven characters
        {u"#1f2328ff00", 0, 0, 0, 255},
    };
    for (const Row &row : rows) {
        const QString input = QString::fromUtf16(row.input);
        const QColor c = Color::fromHex(input).toQColor();
        EXPECT_EQ(c.red(), row.r) << input.toStdString();
        EXPECT_EQ(c.green(), row.g) << input.toStdString();
        EXPECT_EQ(c.blue(), row.b) << input.toStdString();
        EXPECT_EQ(c.alpha(), row.a) << input.toStdString();
        EXPECT_FALSE(Color::fromHex(input).isClear());
    }
    EXPECT_NEAR(Color::fromHex(u"#80FF0000").alpha(), 128 / 255.0, 1e-4);
    EXPECT_NEAR(Color::fromHex(u"#1f2328").red(), 0.12157, 1e-4);
    // "#12 34 56" keeps its inner spaces, so it has eight characters and reads 0x12.
    EXPECT_EQ(Color::fromHex(u"#12 34 56").toQColor().alpha(), 0);
}

TEST(Color, ClearIsNotTransparentBlack)
{
    const Color clear = Color::clear();
    // Zero opacity keeps the colour a colour, whereas clear stays clear at any opacity asked for
    // here.
    const Color transparent = Color::fromHex(u"#000000").opacity(0);
    EXPECT_TRUE(clear.isClear());
    EXPECT_FALSE(transparent.isClear());
    EXPECT_EQ(clear.alpha(), 0);
    EXPECT_EQ(transparent.alpha(), 0);
    EXPECT_NE(clear, transparent);
    EXPECT_TRUE(clear.opacity(0.5).isClear());

    const Color faded = Color::fromHex(u"#1f2328").opacity(0.15);
    EXPECT_NEAR(faded.alpha(), 0.15, 1e-4);
    EXPECT_NEAR(faded.red(), 31 / 255.0, 1e-4);
    // Opacity multiplies what is there: 0.15 times 0.5 is 0.075.
    EXPECT_NEAR(faded.opacity(0.5).alpha(), 0.075, 1e-4);
    EXPECT_EQ(Color::fromHex(u"#ABCDEF"), Color::fromHex(u"#abcdef"));
}
