/*
 * Holds the theme catalogue to known values. Single cells are looked up by path and compared with
 * expected colours, while whole themes are checked by counting their leaves and by equalities
 * between tokens that must hold in all themes. Further tests cover shadow and motion numbers, the
 * order of the catalogue, lookup by name and what makes two themes equal. A deliberate change to
 * the palette therefore usually means changing the tables here as well.
 */
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeLeaves.h"

#include <QSet>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Expected leaf: six hex digits, optionally at an opacity factor, or clear.
struct Cell
{
    // A null pointer stands for clear. The digits alone can't say that, because a colour with
    // factor 0 is still a colour.
    const char *hex;
    double factor = 1;
};
// Shared by the tables below; its null hex sends expectColor down the branch that checks for clear
// alone.
const Cell clear {nullptr};

// Looks the leaf up by path and compares it channel by channel. The small tolerance allows for
// rounding in the stored channels.
void expectColor(const Theme &theme, std::string_view path, Cell expected)
{
    SCOPED_TRACE(theme.name.toStdString() + " " + std::string(path));
    const std::optional<Color> color = ThemeLeaves::color(theme, path);
    // Has to be an ASSERT, since the optional is dereferenced right after; a mistyped path ends up
    // here.
    ASSERT_TRUE(color.has_value()) << "no leaf";
    if (!expected.hex) {
        EXPECT_TRUE(color->isClear());
        return;
    }
    EXPECT_FALSE(color->isClear());
    const Color hex = Color::fromHex(QString::fromLatin1(expected.hex));
    EXPECT_NEAR(color->red(), hex.red(), 1e-4);
    EXPECT_NEAR(color->green(), hex.green(), 1e-4);
    EXPECT_NEAR(color->blue(), hex.blue(), 1e-4);
    // Alpha is compared with the factor alone, so the hex strings in the tables carry six digits
    // and no alpha of their own.
    EXPECT_NEAR(color->alpha(), expected.factor, 1e-4);
}

// An unknown name is recorded as a failure and the default theme returned, so the test can go on
// without a null reference.
const Theme &theme(const char *name)
{
    const Theme *found = Theme::find(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found ? *found : Theme::default_();
}

// Split by how the danger button gets its colour: here it follows the theme's fgColor.danger, in
// secondGroup it is a fixed value. The five and four names together make up the catalogue, so a
// new theme has to join one of them.
const char *const firstGroup[]
    = {"light-tavrin", "light.high-contrast", "light", "dark.dimmed", "dark.high-contrast"};
const char *const secondGroup[] = {"dark-light", "dark-tavrin", "dark-mintgrove", "dark"};

} // namespace

TEST(Palette, GoldenCells)
{
    struct Row
    {
        const char *theme;
        const char *path;
        Cell cell;
    };
    // A path ending in #1 names the first layer of a shadow, counted from 1. Rows with factor 0
    // and rows with clear look the same on screen but must stay apart in the data.
    const Row rows[] = {
        {"light", "fgColor.default", {"#1f2328"}},
        {"light-tavrin", "fgColor.accent", {"#7300ff"}},
        {"light-tavrin", "bgColor.accent.emphasis", {"#7300ff"}},
        {"light-tavrin", "bgColor.default", {"#fffefa"}},
        {"dark", "fgColor.default", {"#F0F6FC"}},
        {"dark", "bgColor.default", {"#0D1117"}},
        {"dark.dimmed", "fgColor.onEmphasis", {"#010409"}},
        {"dark", "components.button.primary.bgColor.disabled", {"#0c2d6b"}},
        {"dark", "components.button.primary.borderColor.disabled", {"#0c2d6b"}},
        {"dark", "bgColor.accent.emphasis", {"#1f6feb"}},
        {"light", "bgColor.neutral.muted", {"#818B98", 0.12}},
        {"light.high-contrast", "bgColor.neutral.muted", {"#818B98"}},
        {"dark", "borderColor.muted", {"#3D444D", 0.7}},
        {"light", "bgColor.transparent", {"#ffffff", 0}},
        {"dark", "borderColor.transparent", {"#000000", 0}},
        {"dark", "fgColor.sponsors", clear},
        {"light", "bgColor.done.emphasis", clear},
        {"light", "components.button.primary.fgColor.disabled", {"#ffffff", 0.8}},
        {"light-tavrin", "components.buttonCounter.primary.bgColor.rest", {"#00cc1c", 0.2}},
        {"light", "components.contribution.halloween.bgColor.level4", {"#1f2328"}},
        {"dark", "components.contribution.halloween.bgColor.level4", clear},
        {"dark", "components.reactionButton.selected.bgColor.hover", {"#3a8cfd", 0.36}},
        {"light", "components.codeMirror.gutterMarker.fgColor.default", {"#ffffff"}},
        {"dark", "components.label.green.bgColor.rest", clear},
        {"dark", "components.label.coral.borderColor", {"#000000", 0}},
        {"dark-mintgrove", "components.header.bgColor", {"#202020", 0.95}},
        {"light", "shadow.floating.small#1", {"#D1D9E0", 0.5}},
        {"dark", "components.avatar.shadow#1", {"#0D1117"}},
    };
    for (const Row &row : rows) {
        expectColor(theme(row.theme), row.path, row.cell);
    }
    // The same literal is expected in all four themes, whatever their own fgColor.danger is.
    for (const char *name : secondGroup) {
        expectColor(theme(name), "components.button.danger.fgColor.rest", {"#FA5E55"});
        expectColor(theme(name), "components.button.danger.iconColor.rest", {"#FA5E55"});
    }
    // No literal here: the button must match the danger colour of its own theme.
    for (const char *name : firstGroup) {
        const Theme &t = theme(name);
        EXPECT_EQ(t.components.button.danger.fgColor.rest, t.fgColor.danger) << name;
        EXPECT_EQ(t.components.button.danger.iconColor.rest, t.fgColor.danger) << name;
    }
}

TEST(Palette, LeafFormsPerTheme)
{
    struct Counts
    {
        int hex, factor, clear;
    };
    // Each row adds up to the 475 leaves tested below: 214 + 127 + 134, 221 + 120 + 134 and 206 +
    // 134 + 135. A leaf that changes its form moves one from one count to another.
    const std::map<QString, Counts> expected {
        {"light", {214, 127, 134}},
        {"light-tavrin", {214, 127, 134}},
        {"light.high-contrast", {221, 120, 134}},
        {"dark.dimmed", {221, 120, 134}},
        {"dark.high-contrast", {221, 120, 134}},
        {"dark", {206, 134, 135}},
        {"dark-light", {206, 134, 135}},
        {"dark-tavrin", {206, 134, 135}},
        {"dark-mintgrove", {206, 134, 135}},
    };
    ASSERT_EQ(Theme::all().size(), 9u);
    for (const Theme &t : Theme::all()) {
        Counts counts {0, 0, 0};
        int transparentByFactor = 0;
        std::set<std::string> paths;
        ThemeLeaves::forEachColor(t, [&](std::string_view path, const Color &color) {
            // Collecting the paths in a set exposes a path reported twice: the set would then be
            // smaller than the sum of the three counts.
            paths.insert(std::string(path));
            // Clear has to be tested first. Its alpha is 0, so it would otherwise be counted among
            // the faded colours.
            if (color.isClear()) {
                ++counts.clear;
            } else if (color.alpha() == 1.0) {
                ++counts.hex;
            } else {
                ++counts.factor;
                // Counts the colours that are fully transparent without being clear; they are part
                // of the factor count too.
                transparentByFactor += color.alpha() == 0 ? 1 : 0;
            }
        });
        // at() throws for a name that the table lacks, so a new theme can't slip through
        // uncounted.
        const Counts want = expected.at(t.name);
        EXPECT_EQ(paths.size(), 475u) << t.name.toStdString();
        EXPECT_EQ(counts.hex, want.hex) << t.name.toStdString();
        EXPECT_EQ(counts.factor, want.factor) << t.name.toStdString();
        EXPECT_EQ(counts.clear, want.clear) << t.name.toStdString();
        EXPECT_EQ(transparentByFactor, 35) << t.name.toStdString();

        int tokens = 0;
        size_t layers = 0;
        ThemeLeaves::forEachShadow(t, [&](std::string_view, const ShadowToken &token) {
            ++tokens;
            // A token may have several layers or none, so the layers are summed separately from
            // the tokens.
            layers += token.layers.size();
            for (const ShadowLayer &layer : token.layers) {
                // No shadow in the catalogue is shifted sideways.
                EXPECT_EQ(layer.offsetX, 0);
            }
        });
        EXPECT_EQ(tokens, 14);
        EXPECT_EQ(layers, 24u);
        EXPECT_TRUE(t.shadow.inset.inset.layers.empty());
        EXPECT_EQ(t.shadow.floating.medium.layers.size(), 5u);
    }
}

// Equalities that hold in every theme across the functional groups.
TEST(Palette, CrossGroupEqualities)
{
    // Compares tokens with each other and not with literals, so changing a base colour means
    // changing all that are tied to it in the same theme.
    for (const Theme &t : Theme::all()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(t.fgColor.black, t.bgColor.black);
        for (const Color &c : {t.fgColor.white, t.bgColor.white, t.controlTrack.fgColor.disabled,
                 t.controlKnob.bgColor.checked}) {
            EXPECT_EQ(c, t.fgColor.onEmphasis);
        }
        EXPECT_EQ(t.fgColor.muted, t.controlTrack.fgColor.rest);
        for (const Color &c : {t.borderColor.emphasis, t.controlTrack.bgColor.disabled,
                 t.controlTrack.borderColor.disabled}) {
            EXPECT_EQ(c, t.fgColor.disabled);
        }
        for (const Color &c : {t.bgColor.accent.emphasis, t.borderColor.accent.emphasis,
                 t.controlKnob.borderColor.checked}) {
            EXPECT_EQ(c, t.fgColor.accent);
        }
        EXPECT_EQ(t.controlKnob.bgColor.disabled, t.bgColor.disabled);
        EXPECT_EQ(t.controlKnob.borderColor.disabled, t.bgColor.disabled);
        EXPECT_EQ(t.bgColor.transparent, t.borderColor.transparent);
        EXPECT_FALSE(t.bgColor.transparent.isClear());
        EXPECT_EQ(t.bgColor.transparent.alpha(), 0);
        // Transparent keeps its hidden channels: white in light themes and black in dark ones.
        // That is why it is not equal between the two kinds, though nothing of it shows.
        EXPECT_EQ(t.bgColor.transparent.red(), t.isDark ? 0.0 : 1.0);
        EXPECT_EQ(t.bgColor.danger.emphasis, t.borderColor.danger.emphasis);
        EXPECT_EQ(t.bgColor.severe.emphasis, t.borderColor.severe.emphasis);
        EXPECT_EQ(t.bgColor.attention.emphasis, t.borderColor.attention.emphasis);
        EXPECT_EQ(t.bgColor.neutral.emphasis, t.borderColor.neutral.emphasis);
        EXPECT_EQ(t.bgColor.draft.emphasis, t.borderColor.draft.emphasis);
        EXPECT_EQ(t.bgColor.closed.emphasis, t.borderColor.closed.emphasis);
        EXPECT_EQ(t.controlTrack.borderColor.rest, t.borderColor.default_);
        EXPECT_EQ(t.controlKnob.borderColor.rest, t.borderColor.default_);
        // Derived tokens must equal the base with the opacity applied, so for dark this is #3D444D
        // at 0.7, as in the golden cells.
        EXPECT_EQ(t.borderColor.muted, t.borderColor.default_.opacity(0.7));
        EXPECT_EQ(t.borderColor.disabled, t.fgColor.disabled.opacity(0.1));
        EXPECT_EQ(t.selection.bgColor, t.fgColor.accent.opacity(0.2));
        // Component tokens that follow a functional token.
        EXPECT_EQ(t.components.button.default_.bgColor.rest, t.control.bgColor.rest);
        EXPECT_EQ(t.components.button.primary.bgColor.rest, t.bgColor.accent.emphasis);
        EXPECT_EQ(t.components.tooltip.bgColor, t.bgColor.emphasis);
        EXPECT_EQ(t.components.overlay.borderColor, t.borderColor.default_.opacity(0.5));
    }
}

TEST(Palette, ShadowGeometryAndMotion)
{
    for (const char *name : {"light", "dark"}) {
        const Theme &t = theme(name);
        const bool light = t.name == "light";
        // at(1) is the second layer, the one that the path below calls #2.
        const ShadowLayer &large = t.shadow.floating.large.layers.at(1);
        // In both themes the blur is twice the offset, 40 and 80 or 24 and 48; xlarge keeps the
        // same ratio with 56 and 112 or 32 and 64.
        EXPECT_EQ(large.offsetY, light ? 40 : 24);
        EXPECT_EQ(large.blur, light ? 80 : 48);
        EXPECT_EQ(large.spread, 0);
        EXPECT_FALSE(large.inset);
        expectColor(
            t, "shadow.floating.large#2", light ? Cell {"#25292E", 0.24} : Cell {"#010409"});
        const ShadowLayer &xlarge = t.shadow.floating.xlarge.layers.at(1);
        EXPECT_EQ(xlarge.offsetY, light ? 56 : 32);
        EXPECT_EQ(xlarge.blur, light ? 112 : 64);
        // Inset in the first group, a zero shadow in the second; the flag is carried as tabled.
        EXPECT_EQ(t.components.button.primary.shadow.selected.layers.at(0).inset, light);
        EXPECT_EQ(t.components.button.default_.shadow.resting.layers.at(0).offsetY, light ? 1 : 0);
    }
    for (const Theme &t : Theme::all()) {
        EXPECT_EQ(t.motion.easing.easeInOut, EasingToken(0.6, 0, 0.2, 1));
        EXPECT_EQ(t.motion.easing.easeIn, EasingToken(0.7, 0.1, 0.75, 0.9));
        // In the themes these two durations are 0, while the separate primer() set has 1000 for
        // ms1000, so the two sources can't stand in for each other.
        EXPECT_EQ(t.motion.duration.ms1000, 0);
        EXPECT_EQ(t.motion.duration.ms500, 0);
    }
    EXPECT_EQ(MotionTokens::primer().easing.easeOut, EasingToken(0.3, 0.8, 0.6, 1));
    EXPECT_EQ(MotionTokens::primer().duration.ms1000, 1000);
    EXPECT_EQ(MotionTokens::primer().duration.ms50, 50);
}

TEST(Palette, CatalogueAndLookup)
{
    // The order counts too, since the lists are compared item by item.
    const QStringList names {"light-tavrin", "light.high-contrast", "light", "dark-light",
        "dark-tavrin", "dark-mintgrove", "dark.dimmed", "dark.high-contrast", "dark"};
    QStringList got;
    for (const Theme &t : Theme::all()) {
        got << t.name;
        // isDark must agree with the start of the name, so a dark theme needs a name beginning
        // with "dark".
        EXPECT_EQ(t.isDark, t.name.startsWith("dark"));
    }
    EXPECT_EQ(got, names);
    EXPECT_EQ(Theme::default_().name, "light");
    EXPECT_EQ(Theme::default_(), Theme::light());
    EXPECT_EQ(Theme::named("dark")->displayName, "Dark");
    EXPECT_EQ(Theme::named("dark-light")->colorScheme(), ColorScheme::dark);
    EXPECT_EQ(Theme::named("light-tavrin")->displayName, "Light Tavrin");
    // Lookup is exact: no folding of case, no trimming of the blank in "dark ", and the display
    // name "Dark" doesn't work as a key.
    for (const char *miss : {"Light", "", "DARK", "dark ", "Dark"}) {
        EXPECT_FALSE(Theme::named(QString::fromLatin1(miss)).has_value()) << miss;
    }
    // 3 and 6 add up to the 9 of the whole catalogue, and the dark list begins with the first dark
    // name in catalogue order.
    ASSERT_EQ(Theme::lightThemes().size(), 3u);
    ASSERT_EQ(Theme::darkThemes().size(), 6u);
    EXPECT_EQ(Theme::darkThemes().front().name, "dark-light");

    // Identity is the name alone.
    Theme copy = Theme::light();
    // Changes a colour but not the name, so the copy must still compare equal.
    copy.fgColor.default_ = Color::fromHex(u"#ff0000");
    EXPECT_EQ(copy, Theme::light());
    // Equal themes need equal hashes, otherwise the set below could hold both.
    EXPECT_EQ(qHash(copy), qHash(Theme::light()));
    Theme renamed = Theme::light();
    renamed.name = "light-copy";
    EXPECT_NE(renamed, Theme::light());
    QSet<Theme> set {copy, Theme::light()};
    // A set keyed by theme thus keeps one entry per name and can't tell apart two versions with
    // different colours.
    EXPECT_EQ(set.size(), 1);
    // Changing the copy must leave the catalogue's own theme as it was.
    EXPECT_EQ(Theme::light().fgColor.default_, Color::fromHex(u"#1f2328"));
}
