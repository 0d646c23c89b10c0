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

INSTANTIATE_TEST_SUITE_P(AllThemes, NavigationGallery, ::testing::ValuesIn(allThemeNames()),
    [](const ::testing::TestParamInfo<QString> &info) {
        QString name = info.param;
        name.replace(QLatin1Char('.'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
        return name.toStdString();
    });

} // namespace
