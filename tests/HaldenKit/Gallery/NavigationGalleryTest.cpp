/*
 * Checks that navigation, layout, bar and page-structure widgets draw their theme's colours, by
 * reading pixels from rendered gallery pages. One base fixture finds the theme named by the test
 * parameter and renders the page that its virtual pageName() returns; the derived fixtures only
 * swap that name. Test bodies locate widgets through named probes, then either sample one pixel
 * where the position is fixed or search an area where it is not. Each fixture is instantiated
 * separately over all theme names.
 */
#include "GalleryTestSupport.h"

#include "HaldenKit/Components/StatusStyle.h"

#include <algorithm>
#include <vector>

namespace {

using namespace gallery_support;

// GoogleTest calls this while it registers the parameterized tests, before a fixture exists, so
// Theme::all() has to work without any setup from SetUp.
std::vector<QString> allThemeNames()
{
    std::vector<QString> names;
    for (const Theme &theme : Theme::all()) {
        names.push_back(theme.name);
    }
    return names;
}

// Derived fixtures inherit the setup and helpers but not the tests: a TEST_P belongs to the suite
// it names, so the dividers are not checked again on the layout page.
class NavigationGallery : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        // The virtual call reaches the derived fixture's page name because SetUp runs after
        // construction. In the base constructor it would still give "navigation".
        page = renderPage(pageName(), *theme);
        ASSERT_NE(page.page, nullptr);
    }
    virtual QString pageName() const { return QStringLiteral("navigation"); }

    // Translucent tokens have no single colour on screen, so each is first laid over the default
    // background. Half-opaque black on white, for instance, has to be compared as mid grey.
    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }

    const Theme *theme = nullptr;
    RenderedPage page;
};

TEST_P(NavigationGallery, DividersDrawTheBorderColour)
{
    const QColor border = ground(theme->borderColor.default_);
    const QRect across = page.probeRect(QStringLiteral("divider.horizontal"));
    // The exact size matters for the next check too: a rectangle one pixel high has its centre on
    // that only row, so the sample cannot fall beside the line.
    EXPECT_EQ(across.height(), 1);
    EXPECT_LE(distance(page.image.pixelColor(across.center()), border), 2);
    const QRect upright = page.probeRect(QStringLiteral("divider.vertical"));
    EXPECT_EQ(upright.width(), 1);
    EXPECT_LE(distance(page.image.pixelColor(upright.center()), border), 2);
}

TEST_P(NavigationGallery, LinksDrawAccentAndDisabledColours)
{
    // Text offers no fixed pixel to sample, so the whole probe is searched. The tolerance of 24
    // leaves room for glyph pixels that blend with the background.
    EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(QStringLiteral("link.plain")),
        ground(theme->fgColor.accent), 24));
    EXPECT_TRUE(anyPixelNear(page.image, page.probeRect(QStringLiteral("linkButton.disabled")),
        ground(theme->fgColor.disabled), 24));
}

TEST_P(NavigationGallery, SelectedRowShowsItsFillAndBar)
{
    const QRect row = page.probeRect(QStringLiteral("navlist.selected"));
    ASSERT_FALSE(row.isEmpty());
    const QColor fill = ground(theme->components.button.invisible.bgColor.active);
    EXPECT_LE(distance(page.image.pixelColor(row.left() + 200, row.top() + 16), fill), 3);
    const QColor bar = ground(theme->borderColor.accent.emphasis);
    EXPECT_LE(distance(page.image.pixelColor(row.left() + 9, row.top() + 16), bar), 3);
    // The resting row is read at the same offset as the selected one and must show the plain
    // background, so a fill painted on all rows would fail here.
    const QRect rest = page.probeRect(QStringLiteral("navlist.rest"));
    EXPECT_LE(distance(page.image.pixelColor(rest.left() + 200, rest.top() + 16),
                  ground(theme->bgColor.default_)),
        3);
}

TEST_P(NavigationGallery, CurrentPageAndCurrentTreeRowShowTheAccent)
{
    const QRect pagination = page.probeRect(QStringLiteral("pagination"));
    EXPECT_TRUE(anyPixelNear(page.image, pagination, ground(theme->bgColor.accent.emphasis), 3))
        << "the current page";
    const QRect tree = page.probeRect(QStringLiteral("tree"));
    // The current row "src" is the first; its content area starts after the 16-px chevron.
    EXPECT_LE(distance(page.image.pixelColor(tree.left() + 200, tree.top() + 18),
                  ground(theme->bgColor.accent.muted)),
        3);
    // Its label "src" is readable on that tint (3:1 at least) in every theme.
    const QColor tint = page.image.pixelColor(tree.left() + 200, tree.top() + 18);
    // Two equal colours have a contrast of 1, so a label that is not drawn at all leaves this
    // value at its start and fails the check below.
    double strongest = 1;
    // Scans 16 rows by 46 columns over the label and keeps the highest contrast. The maximum is
    // what counts, since the gaps between letters and their soft edges are close to the tint.
    for (int y = tree.top() + 10; y < tree.top() + 26; ++y) {
        for (int x = tree.left() + 54; x < tree.left() + 100; ++x) {
            strongest = std::max(strongest, HUI::contrastRatio(page.image.pixelColor(x, y), tint));
        }
    }
    EXPECT_GE(strongest, 3.0) << "the current row's label";
}

class LayoutGallery : public NavigationGallery
{
protected:
    QString pageName() const override { return QStringLiteral("layout"); }
};

TEST_P(LayoutGallery, SplitPageHeaderBarRuleAndPaneEdge)
{
    const QRect split = page.probeRect(QStringLiteral("split.page"));
    ASSERT_FALSE(split.isEmpty());
    const QColor background = ground(theme->bgColor.default_);
    EXPECT_LE(distance(page.image.pixelColor(split.left() + 400, split.top() + 10), background), 3)
        << "the title bar";
    const QColor border = ground(theme->borderColor.default_);
    // The strip is one pixel wide and covers rows 30 to 59 below the top, so the rule may sit at
    // any height in that range.
    EXPECT_TRUE(
        anyPixelNear(page.image, QRect(split.left() + 400, split.top() + 30, 1, 30), border, 3))
        << "the rule under the title bar";
    const QRect pane = page.probeRect(QStringLiteral("split.pane"));
    // right() is the last column inside the pane, so the edge line has to be part of the pane's
    // own rectangle.
    EXPECT_LE(distance(page.image.pixelColor(pane.right(), pane.center().y()), border), 3)
        << "the pane's edge line";
}

TEST_P(LayoutGallery, BlankslateBorderAndMutedVisual)
{
    const QRect slate = page.probeRect(QStringLiteral("blankslate.transcripts"));
    ASSERT_FALSE(slate.isEmpty());
    // The border must match closely, while the muted drawing may differ by up to 30. Both are
    // searched for in the whole probe, so their positions are not checked.
    EXPECT_TRUE(anyPixelNear(page.image, slate, ground(theme->borderColor.default_), 3));
    EXPECT_TRUE(anyPixelNear(page.image, slate, ground(theme->fgColor.muted), 30));
}

std::string testName(const ::testing::TestParamInfo<QString> &info)
{
    QString name = info.param;
    name.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return name.toStdString();
}

// Each suite needs its own instantiation, derived ones included; without it the suite's tests have
// no theme to run with.
INSTANTIATE_TEST_SUITE_P(AllThemes, LayoutGallery, ::testing::ValuesIn(allThemeNames()), testName);
INSTANTIATE_TEST_SUITE_P(
    AllThemes, NavigationGallery, ::testing::ValuesIn(allThemeNames()), testName);

class NavigationBarsGallery : public NavigationGallery
{
protected:
    QString pageName() const override { return QStringLiteral("navigation-bars"); }
};

TEST_P(NavigationBarsGallery, SelectionUnderlineAndHeaderBar)
{
    const QRect link = page.probeRect(QStringLiteral("subnav.selected"));
    // Fatal, because the sample points below are computed from this rectangle and mean nothing if
    // it is empty.
    ASSERT_FALSE(link.isEmpty());
    EXPECT_LE(distance(page.image.pixelColor(link.left() + 4, link.center().y()),
                  ground(theme->bgColor.accent.emphasis)),
        3)
        << "the selected sub-navigation link";

    const QRect nav = page.probeRect(QStringLiteral("underline"));
    const QRect current = page.probeRect(QStringLiteral("underline.current"));
    // The underline hangs 7 below the item, 2 high.
    EXPECT_LE(distance(page.image.pixelColor(current.center().x(), current.bottom() + 6),
                  ground(theme->components.underlineNav.borderColor.active)),
        3);
    EXPECT_LE(distance(page.image.pixelColor(nav.right() - 10, nav.bottom()),
                  ground(theme->borderColor.muted)),
        3)
        << "the rule";

    const QRect header = page.probeRect(QStringLiteral("header"));
    // The header token is converted directly instead of being laid over the page background, so
    // the header is expected to show exactly that colour.
    EXPECT_LE(distance(page.image.pixelColor(header.right() - 4, header.top() + 4),
                  theme->components.header.bgColor.toQColor()),
        3);

    const QRect tab = page.probeRect(QStringLiteral("tabnav.selected"));
    EXPECT_LE(distance(page.image.pixelColor(tab.left(), tab.center().y()),
                  ground(theme->borderColor.default_)),
        3)
        << "the selected tab's edge";
}

INSTANTIATE_TEST_SUITE_P(
    AllThemes, NavigationBarsGallery, ::testing::ValuesIn(allThemeNames()), testName);

class PageStructureGallery : public NavigationGallery
{
protected:
    QString pageName() const override { return QStringLiteral("page-structure"); }
};

TEST_P(PageStructureGallery, FramesRulesAndDisclosure)
{
    const QRect pane = page.probeRect(QStringLiteral("page.pane"));
    ASSERT_FALSE(pane.isEmpty());
    EXPECT_LE(distance(page.image.pixelColor(pane.left() + 6, pane.center().y()),
                  ground(theme->bgColor.inset)),
        3)
        << "the filled divider beside the pane";
    // The first column is the border line and the fill is read six columns further in, so the
    // pane's probe has to include the divider.
    EXPECT_LE(distance(page.image.pixelColor(pane.left(), pane.center().y()),
                  ground(theme->borderColor.default_)),
        3);

    const QRect header = page.probeRect(QStringLiteral("page.header"));
    EXPECT_LE(distance(page.image.pixelColor(header.center().x(), header.bottom()),
                  ground(theme->borderColor.default_)),
        3)
        << "the page header's rule";
    const QRect head = page.probeRect(QStringLiteral("pagehead"));
    EXPECT_LE(distance(page.image.pixelColor(head.center().x(), head.bottom() - 20),
                  ground(theme->borderColor.default_)),
        3)
        << "the page head's rule";

    const QRect details = page.probeRect(QStringLiteral("details.open"));
    // top() is the first row inside the rectangle, so this reads the frame's own border and not
    // the space above it.
    EXPECT_LE(distance(page.image.pixelColor(details.center().x(), details.top()),
                  ground(theme->borderColor.default_)),
        3);
    EXPECT_GT(details.height(), 80) << "open, so the body shows";
}

INSTANTIATE_TEST_SUITE_P(
    AllThemes, PageStructureGallery, ::testing::ValuesIn(allThemeNames()), testName);

} // namespace
