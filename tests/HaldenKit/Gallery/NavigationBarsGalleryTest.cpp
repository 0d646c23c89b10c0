/*
 * Renders two gallery pages in every theme and compares chosen pixels with the theme's colour
 * tokens. A theme name is the test parameter; the shared fixture turns it back into a Theme,
 * renders the page and keeps both for the test body. A body then asks for the rectangle of a named
 * probe, samples the picture at an offset from it and allows a small colour distance. Theme and
 * picture have to be loaded before a body runs, which each suite's SetUp does for its own page.
 */
#include "GalleryTestSupport.h"

#include <vector>

namespace {

using namespace gallery_support;

std::vector<QString> allThemeNames()
{
    std::vector<QString> names;
    for (const Theme &theme : Theme::all()) {
        names.push_back(theme.name);
    }
    return names;
}

// GoogleTest accepts only letters, digits and underscores in these names, so "dark.dimmed" becomes
// "dark_dimmed". The results must also be unique: two themes that differ only in a dot against a
// hyphen would clash.
std::string testName(const ::testing::TestParamInfo<QString> &info)
{
    QString name = info.param;
    name.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return name.toStdString();
}

class PageTest : public ::testing::TestWithParam<QString>
{
protected:
    // The fatal checks return from this function only, but as SetUp does nothing after it and
    // GoogleTest skips the body once SetUp has failed fatally, no body sees a null theme or page.
    void load(const QString &pageName)
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        page = renderPage(pageName, *theme);
        ASSERT_NE(page.page, nullptr);
    }
    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }

    const Theme *theme = nullptr;
    RenderedPage page;
};

class NavigationBarsGallery : public PageTest
{
protected:
    void SetUp() override { load(QStringLiteral("navigation-bars")); }
};

TEST_P(NavigationBarsGallery, SelectionUnderlineAndHeaderBar)
{
    const QRect link = page.probeRect(QStringLiteral("subnav.selected"));
    ASSERT_FALSE(link.isEmpty());
    EXPECT_LE(distance(page.image.pixelColor(link.left() + 4, link.center().y()),
                  ground(theme->bgColor.accent.emphasis)),
        3)
        << "the selected sub-navigation link";

    const QRect nav = page.probeRect(QStringLiteral("underline"));
    // bottom() is the item's last row, not the one after it. For an item on rows 0 to 29 the
    // underline covers rows 35 and 36, and the check reads row 35.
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
    EXPECT_LE(distance(page.image.pixelColor(header.right() - 4, header.top() + 4),
                  theme->components.header.bgColor.toQColor()),
        3);

    const QRect tab = page.probeRect(QStringLiteral("tabnav.selected"));
    EXPECT_LE(distance(page.image.pixelColor(tab.left(), tab.center().y()),
                  ground(theme->borderColor.default_)),
        3)
        << "the selected tab's edge";
}

INSTANTIATE_TEST_SUITE_P(AllThemes, NavigationBarsGallery, ::testing::ValuesIn(allThemeNames()), testName);

class PageStructureGallery : public PageTest
{
protected:
    void SetUp() override { load(QStringLiteral("page-structure")); }
};

TEST_P(PageStructureGallery, FramesRulesAndDisclosure)
{
    const QRect pane = page.probeRect(QStringLiteral("page.pane"));
    ASSERT_FALSE(pane.isEmpty());
    EXPECT_LE(distance(page.image.pixelColor(pane.left() + 6, pane.center().y()),
                  ground(theme->bgColor.inset)),
        3)
        << "the filled divider beside the pane";
    EXPECT_LE(distance(page.image.pixelColor(pane.left(), pane.center().y()),
                  ground(theme->borderColor.default_)),
        3);

    const QRect header = page.probeRect(QStringLiteral("page.header"));
    EXPECT_LE(distance(page.image.pixelColor(header.center().x(), header.bottom()),
                  ground(theme->borderColor.default_)),
        3)
        << "the page header's rule";
    // This rule lies 20 rows above the last row of its probe, while the page header's rule is that
    // last row itself.
    const QRect head = page.probeRect(QStringLiteral("pagehead"));
    EXPECT_LE(distance(page.image.pixelColor(head.center().x(), head.bottom() - 20),
                  ground(theme->borderColor.default_)),
        3)
        << "the page head's rule";

    const QRect details = page.probeRect(QStringLiteral("details.open"));
    EXPECT_LE(distance(page.image.pixelColor(details.center().x(), details.top()),
                  ground(theme->borderColor.default_)),
        3);
    EXPECT_GT(details.height(), 80) << "open, so the body shows";
}

INSTANTIATE_TEST_SUITE_P(AllThemes, PageStructureGallery, ::testing::ValuesIn(allThemeNames()), testName);

} // namespace
