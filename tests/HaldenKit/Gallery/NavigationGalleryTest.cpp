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

class NavigationGallery : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        page = renderPage(QStringLiteral("navigation"), *theme);
        ASSERT_NE(page.page, nullptr);
    }

    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }

    const Theme *theme = nullptr;
    RenderedPage page;
};

TEST_P(NavigationGallery, DividersDrawTheBorderColour)
{
    const QColor border = ground(theme->borderColor.default_);
    const QRect across = page.probeRect(QStringLiteral("divider.horizontal"));
    EXPECT_EQ(across.height(), 1);
    EXPECT_LE(distance(page.image.pixelColor(across.center()), border), 2);
    const QRect upright = page.probeRect(QStringLiteral("divider.vertical"));
    EXPECT_EQ(upright.width(), 1);
    EXPECT_LE(distance(page.image.pixelColor(upright.center()), border), 2);
}

TEST_P(NavigationGallery, LinksDrawAccentAndDisabledColours)
{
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
    const QRect rest = page.probeRect(QStringLiteral("navlist.rest"));
    EXPECT_LE(distance(page.image.pixelColor(rest.left() + 200, rest.top() + 16),
                  ground(theme->bgColor.default_)),
        3);
}

TEST_P(NavigationGallery, CurrentPageAndCurrentTreeRowShowTheAccent)
{
    const QRect pagination = page.probeRect(QStringLiteral("pagination"));
    EXPECT_TRUE(anyPixelNear(
        page.image, pagination, ground(theme->bgColor.accent.emphasis), 3))
        << "the current page";
    const QRect tree = page.probeRect(QStringLiteral("tree"));
    // The current row "src" is the first; its content area starts after the 16-px chevron.
    EXPECT_LE(distance(page.image.pixelColor(tree.left() + 200, tree.top() + 18),
                  ground(theme->bgColor.accent.muted)),
        3);
}

class LayoutGallery : public NavigationGallery
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        page = renderPage(QStringLiteral("layout"), *theme);
        ASSERT_NE(page.page, nullptr);
    }
};

TEST_P(LayoutGallery, SplitPageHeaderBarRuleAndPaneEdge)
{
    const QRect split = page.probeRect(QStringLiteral("split.page"));
    ASSERT_FALSE(split.isEmpty());
    const QColor background = ground(theme->bgColor.default_);
    EXPECT_LE(distance(page.image.pixelColor(split.left() + 400, split.top() + 10), background), 3)
        << "the title bar";
    const QColor border = ground(theme->borderColor.default_);
    EXPECT_TRUE(anyPixelNear(page.image,
        QRect(split.left() + 400, split.top() + 30, 1, 30), border, 3))
        << "the rule under the title bar";
    const QRect pane = page.probeRect(QStringLiteral("split.pane"));
    EXPECT_LE(distance(page.image.pixelColor(pane.right(), pane.center().y()), border), 3)
        << "the pane's edge line";
}

TEST_P(LayoutGallery, BlankslateBorderAndMutedVisual)
{
    const QRect slate = page.probeRect(QStringLiteral("blankslate.transcripts"));
    ASSERT_FALSE(slate.isEmpty());
    EXPECT_TRUE(anyPixelNear(page.image, slate, ground(theme->borderColor.default_), 3));
    EXPECT_TRUE(anyPixelNear(page.image, slate, ground(theme->fgColor.muted), 30));
}

INSTANTIATE_TEST_SUITE_P(AllThemes, LayoutGallery, ::testing::ValuesIn(allThemeNames()),
    [](const ::testing::TestParamInfo<QString> &info) {
        QString name = info.param;
        name.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
        return name.toStdString();
    });

INSTANTIATE_TEST_SUITE_P(AllThemes, NavigationGallery, ::testing::ValuesIn(allThemeNames()),
    [](const ::testing::TestParamInfo<QString> &info) {
        QString name = info.param;
        name.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
        return name.toStdString();
    });

} // namespace
