/*
 * Renders the "inputs" page under each theme and checks borders, fills, marks and text of the
 * input components against theme tokens. Solid parts are sampled at fixed offsets within a probe;
 * parts whose place varies, such as text, list rows and a scroll bar handle, are searched for
 * within a rectangle. Each expected colour is blended over the surface it is drawn on, which is
 * not always the page. The tolerances are tighter for flat fills than for thin lines and text.
 */
#include "GalleryTestSupport.h"

#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/Radio.h"
#include "HaldenKit/Components/ScrollBarStyle.h"

using namespace gallery_support;

// The parameter is the theme itself, not its name as in the other gallery suites, so no lookup is
// needed.
class InputsGallery : public ::testing::TestWithParam<Theme>
{
};

TEST_P(InputsGallery, BordersFillsAndRingsAreTheThemesTokens)
{
    const Theme &theme = GetParam();
    const RenderedPage page = renderPage(QStringLiteral("inputs"), theme);
    // renderPage reports a page it can't create and returns a null image; this stops before that
    // image is sampled.
    ASSERT_FALSE(page.image.isNull());
    const Color &background = theme.bgColor.default_;
    // Blends over the page's default background only, so it suits opaque tokens or parts lying
    // directly on the page. A failed check does not stop the ones after it.
    auto near = [&](const QString &probe, QPoint offset, const Color &token, int tolerance) {
        EXPECT_LE(distance(page.at(probe, offset), over(token, background)), tolerance)
            << probe.toStdString() << " in " << theme.name.toStdString();
    };
    // The middle of the top edge, well away from the corners, where a rounded border would leave
    // the first pixel row.
    const int inputMiddle = page.probeRect(QStringLiteral("textInput.error")).width() / 2;
    near(
        QStringLiteral("textInput.error"), {inputMiddle, 0}, theme.borderColor.danger.emphasis, 12);
    near(QStringLiteral("textInput.success"), {inputMiddle, 0}, theme.borderColor.success.emphasis,
        12);
    near(QStringLiteral("textInput.medium"), {4, 10}, theme.bgColor.inset, 4);
    near(QStringLiteral("checkbox.checked"), {3, 3}, theme.bgColor.accent.emphasis, 8);
    near(QStringLiteral("checkbox.unchecked"), {8, 0}, theme.borderColor.emphasis, 16);
    // Two points on the way in from the top show a ring at least that thick, and the third shows
    // the dot in the centre in the contrasting colour.
    near(QStringLiteral("radio.selected"), {8, 1}, theme.bgColor.accent.emphasis, 24);
    near(QStringLiteral("radio.selected"), {8, 3}, theme.bgColor.accent.emphasis, 24);
    near(QStringLiteral("radio.selected"), {8, 8}, theme.fgColor.onEmphasis, 24);
    // Measured from the right edge, so the point keeps its distance to that side whatever the
    // width: in a probe 200 wide, x is 140.
    near(QStringLiteral("switch.on"), {page.probeRect(QStringLiteral("switch.on")).width() - 60, 4},
        theme.bgColor.accent.emphasis, 10);
    near(QStringLiteral("segmented.text"), {3, 16}, theme.bgColor.inset, 8);
    near(QStringLiteral("hotkey.shortcut"), {4, 16}, theme.bgColor.inset, 4);
    near(QStringLiteral("hotkey.shortcut"), {120, 0}, theme.borderColor.default_, 12);
    // Text is antialiased: some pixel of it carries the colour at full strength.
    auto textIn = [&](const QString &probe, const Color &token) {
        // The search area is shrunk so that the field's border stays out of it; otherwise a border
        // in the same colour could pass for the text. A rectangle of 160 by 32 leaves 136 by 16.
        EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(probe).adjusted(12, 8, -12, -8),
            over(token, theme.bgColor.inset), 40))
            << probe.toStdString() << " in " << theme.name.toStdString();
    };
    const int tokenMiddle = page.probeRect(QStringLiteral("tokenInput.error")).width() / 2;
    near(QStringLiteral("tokenInput.error"), {tokenMiddle, 0}, theme.borderColor.danger.emphasis,
        12);
    near(QStringLiteral("tokenInput.empty"), {4, 12}, theme.bgColor.inset, 4);
    // The highlight is translucent and covers an area, so it is blended first and then matched
    // closely, wherever the row lies in the probe.
    EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(QStringLiteral("autocomplete.open")),
        over(theme.bgColor.neutral.muted, theme.bgColor.default_), 3))
        << "the highlighted row in " << theme.name.toStdString();
    EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(QStringLiteral("autocomplete.open")),
        over(theme.bgColor.accent.emphasis, theme.bgColor.default_), 12))
        << "the chosen row's dot in " << theme.name.toStdString();
    // The checkbox group: its checked row, the required marker and the error in danger, the
    // unlabelled group's success message.
    auto anyIn = [&](const QString &probe, const Color &token, const Color &under, int tolerance) {
        EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(probe), over(token, under), tolerance))
            << probe.toStdString() << " in " << theme.name.toStdString();
    };
    // The solid checked box is matched within 8; the danger and success colours appear in text and
    // thin marks, whose edges are blended, so they get 40.
    anyIn(QStringLiteral("checkboxGroup"), theme.bgColor.accent.emphasis, background, 8);
    anyIn(QStringLiteral("checkboxGroup"), theme.fgColor.danger, background, 40);
    anyIn(QStringLiteral("checkboxGroup.unlabelled"), theme.fgColor.success, background, 40);
    // The badge's pill on the card, in this theme's colour.
    const QColor card = over(theme.bgColor.inset, background);
    // Three layers: the inset card over the page, then the translucent pill over the card.
    // Blending the pill over the page alone would miss the card's share.
    EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(QStringLiteral("settingsToggle.example")),
        over(theme.bgColor.attention.muted, Color::fromQColor(card)), 3))
        << "badge pill in " << theme.name.toStdString();
    // The capped token input's scroll bar: the library's handle, no arrow buttons.
    const QRect capped = page.probeRect(QStringLiteral("tokenInput.capped"));
    // A strip along the right edge, clear of the border. For an input at (100, 200) sized 300 by
    // 120, right() is 399, so the strip spans x 385 to 396 and y 204 to 315.
    const QRect bar(capped.right() - 14, capped.top() + 4, 12, capped.height() - 8);
    EXPECT_TRUE(anyPixelNear(page.image, bar,
        over(HUI::scrollBarHandleColor(theme, false),
            Color::fromQColor(over(theme.bgColor.inset, background))),
        6))
        << "scroll bar handle in " << theme.name.toStdString();
    // Both fields are searched through textIn, over the inset fill and inside the border.
    textIn(QStringLiteral("hotkey.recording"), theme.fgColor.accent);
    textIn(QStringLiteral("hotkey.refused"), theme.fgColor.danger);
}

INSTANTIATE_TEST_SUITE_P(AllThemes, InputsGallery, ::testing::ValuesIn(Theme::all()),
    [](const ::testing::TestParamInfo<Theme> &info) {
        // A copy, since replace() changes the string in place. Test names may hold only letters,
        // digits and underscores, so light.high-contrast becomes light_high_contrast. The results
        // must stay distinct, as names within a suite have to be unique.
        QString name = info.param.name;
        name.replace(QLatin1Char('-'), QLatin1Char('_'))
            .replace(QLatin1Char('.'), QLatin1Char('_'));
        return name.toStdString();
    });
