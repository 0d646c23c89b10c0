#include "ComponentTestSupport.h"

#include "HaldenKit/Components/KeybindingHint.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

using namespace HUI;

TEST(KeybindingHint, EdgeCasesInTheDesktopsWords)
{
    using F = KeybindingHintFormat;
    struct Case
    {
        const char *name;
        QString keys;
        F format;
        QStringList chips;
    };
    const Case cases[] = {
        {"empty string shows no chip", QString(), F::condensed, {}},
        {"spaces only show no chip", QStringLiteral("   "), F::condensed, {}},
        {"mod+shift+p condensed", QStringLiteral("mod+shift+p"), F::condensed,
            {QStringLiteral("Ctrl+Shift+P")}},
        {"mod+shift+p full", QStringLiteral("mod+shift+p"), F::full,
            {QStringLiteral("Ctrl + Shift + P")}},
        {"lower-cased before sorting", QStringLiteral("Shift+MOD+K"), F::condensed,
            {QStringLiteral("Ctrl+Shift+K")}},
        {"desktop order Ctrl, Alt, Shift, Super", QStringLiteral("shift+control+alt+x"),
            F::condensed, {QStringLiteral("Alt+Shift+Super+X")}},
        {"cmd is Ctrl and sorts first", QStringLiteral("cmd+shift+p"), F::condensed,
            {QStringLiteral("Ctrl+Shift+P")}},
        {"ctrl is Super", QStringLiteral("ctrl+shift+mod+k"), F::condensed,
            {QStringLiteral("Ctrl+Shift+Super+K")}},
        {"equal weights keep their order", QStringLiteral("a+b"), F::condensed,
            {QStringLiteral("A+B")}},
        {"equal weights keep their order reversed", QStringLiteral("b+a"), F::condensed,
            {QStringLiteral("B+A")}},
        {"two chords", QStringLiteral("mod+k mod+c"), F::condensed,
            {QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+C")}},
        {"runs of spaces make no chord", QStringLiteral("  mod+k   mod+c "), F::condensed,
            {QStringLiteral("Ctrl+K"), QStringLiteral("Ctrl+C")}},
        {"empty pieces dropped", QStringLiteral("mod++k"), F::condensed,
            {QStringLiteral("Ctrl+K")}},
        {"a lone plus is a chip without keys", QStringLiteral("+"), F::condensed, {QString()}},
        {"option is Alt condensed", QStringLiteral("option+x"), F::condensed,
            {QStringLiteral("Alt+X")}},
        {"option is Alt in full", QStringLiteral("option+x"), F::full, {QStringLiteral("Alt + X")}},
        {"alt in full", QStringLiteral("alt+x"), F::full, {QStringLiteral("Alt + X")}},
        {"opt is Alt", QStringLiteral("opt+x"), F::condensed, {QStringLiteral("Alt+X")}},
        {"enter condensed", QStringLiteral("enter"), F::condensed, {QStringLiteral("Enter")}},
        {"return condensed", QStringLiteral("return"), F::condensed, {QStringLiteral("Enter")}},
        {"enter full", QStringLiteral("enter"), F::full, {QStringLiteral("Enter")}},
        {"return full", QStringLiteral("return"), F::full, {QStringLiteral("Return")}},
        {"unnamed keys capitalised", QStringLiteral("f12 home"), F::full,
            {QStringLiteral("F12"), QStringLiteral("Home")}},
        {"unnamed keys capitalised condensed", QStringLiteral("f12"), F::condensed,
            {QStringLiteral("F12")}},
        {"a tab stays inside its key", QStringLiteral("a\tb+c"), F::condensed,
            {QStringLiteral("A\tB+C")}},
        {"escape condensed", QStringLiteral("mod+escape"), F::condensed,
            {QStringLiteral("Ctrl+Esc")}},
        {"escape full", QStringLiteral("mod+escape"), F::full, {QStringLiteral("Ctrl + Escape")}},
        {"glyph keys in words", QStringLiteral("tab space backspace plus"), F::condensed,
            {QStringLiteral("Tab"), QStringLiteral("Space"), QStringLiteral("Backspace"),
                QStringLiteral("+")}},
        {"arrows as arrows", QStringLiteral("arrowup arrowdown arrowleft arrowright"), F::condensed,
            {QStringLiteral("↑"), QStringLiteral("↓"), QStringLiteral("←"), QStringLiteral("→")}},
        {"arrows in full", QStringLiteral("arrowup"), F::full, {QStringLiteral("Up Arrow")}},
        {"paging keys", QStringLiteral("pageup pagedown"), F::condensed,
            {QStringLiteral("PgUp"), QStringLiteral("PgDn")}},
        {"paging keys in full", QStringLiteral("pageup"), F::full, {QStringLiteral("Page Up")}},
        {"function after the modifiers", QStringLiteral("function+control+f1"), F::condensed,
            {QStringLiteral("Super+Fn+F1")}},
        {"misc condensed", QStringLiteral("delete insert capslock printscreen"), F::condensed,
            {QStringLiteral("Del"), QStringLiteral("Ins"), QStringLiteral("CapsLock"),
                QStringLiteral("PrtScn")}},
        {"misc full", QStringLiteral("delete capslock printscreen"), F::full,
            {QStringLiteral("Delete"), QStringLiteral("Caps Lock"),
                QStringLiteral("Print Screen")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KeybindingHint::chordTexts(c.keys, c.format), c.chips) << c.name;
    }
}

TEST(KeybindingHint, ChipGeometryBySize)
{
    const Theme &theme = Theme::default_();
    struct Case
    {
        KeybindingHintSize size;
        double fontSize, horizontal, vertical;
    };
    const Case cases[] = {{KeybindingHintSize::small, theme.typography().caption().size, 4, 2},
        {KeybindingHintSize::normal, theme.typography().bodySmall().size, 8, 4}};
    for (const Case &c : cases) {
        KeybindingHint hint(QStringLiteral("mod+k mod+c"));
        hint.size(c.size);
        EXPECT_EQ(hint.keyFont().pixelSize(), c.fontSize);
        const QFontMetricsF metrics(hint.keyFont());
        const QList<QRectF> chips = hint.chipRects();
        ASSERT_EQ(chips.size(), 2);
        EXPECT_DOUBLE_EQ(chips[0].width(),
            std::ceil(metrics.horizontalAdvance(QStringLiteral("Ctrl+K"))) + 2 * c.horizontal);
        EXPECT_DOUBLE_EQ(chips[0].height(), std::ceil(metrics.height()) + 2 * c.vertical);
        // The empty text between chords stands with the stack spacing on both sides.
        EXPECT_DOUBLE_EQ(chips[1].left() - chips[0].right(), 16);
    }
    KeybindingHint empty {QString()};
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

TEST(KeybindingHint, ColoursByVariantAreTheRestTokens)
{
    const ButtonKeybindingHintTokens &t = Theme::default_().components.buttonKeybindingHint;
    KeybindingHint hint(QStringLiteral("enter"));
    EXPECT_EQ(hint.colors().background, t.default_.bgColor.rest);
    hint.variant(KeybindingHintVariant::onPrimary);
    EXPECT_EQ(hint.colors().foreground, t.primary.fgColor.rest);
    hint.variant(KeybindingHintVariant::onEmphasis);
    EXPECT_EQ(hint.colors().border, t.danger.borderColor.rest);
    hint.variant(KeybindingHintVariant::onInvisible);
    EXPECT_EQ(hint.colors().background, t.invisible.bgColor.rest);
    hint.variant(KeybindingHintVariant::normal);
    const QImage image = render(&hint);
    EXPECT_LE(
        colourDistance(image.pixelColor(3, image.height() / 2), overWhite(t.default_.bgColor.rest)),
        2);
}
