#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Banner.h"
#include "HaldenKit/Components/Flash.h"
#include "HaldenKit/Components/InlineMessage.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

QColor overOpaque(const Color &top, const QColor &bottom)
{
    return composite(top, Color::fromQColor(bottom));
}

} // namespace

TEST(Flash, EachVariantPaintsItsTintBorderAndSymbol)
{
    struct Case
    {
        FlashVariant variant;
        const char *symbol;
    };
    const Case cases[] = {{FlashVariant::default_, "info.circle.fill"},
        {FlashVariant::warning, "exclamationmark.triangle.fill"},
        {FlashVariant::success, "checkmark.circle.fill"},
        {FlashVariant::danger, "xmark.circle.fill"}};
    for (const Case &c : cases) {
        Flash flash(QStringLiteral("Saved"));
        flash.variant(c.variant);
        const StatusStyle style = flashStyle(c.variant, flash.theme());
        EXPECT_EQ(style.symbol, QString::fromLatin1(c.symbol));
        const QImage image = render(&flash);
        const QColor tint = overWhite(style.background);
        const int middle = image.height() / 2;
        EXPECT_LE(colourDistance(image.pixelColor(image.width() - 6, middle), tint), 2) << c.symbol;
        EXPECT_LE(colourDistance(image.pixelColor(0, middle), overOpaque(style.border, tint)), 3)
            << c.symbol;
        // The symbol sits 16 in from the leading edge, in the icon colour somewhere.
        bool symbolShown = false;
        for (int x = 16; x < 32 && !symbolShown; ++x) {
            symbolShown = colourDistance(image.pixelColor(x, middle), overWhite(style.icon)) < 40;
        }
        EXPECT_TRUE(symbolShown) << c.symbol;
        // Text from a string takes the flash's font and colour.
        EXPECT_EQ(flash.messageText()->resolvedFont().pixelSize(), 14);
        EXPECT_EQ(flash.messageText()->resolvedColor(), flash.textColor());
    }
}

TEST(Flash, TextReadsAtThreeToOneOnEveryTintOfEveryTheme)
{
    for (const Theme &theme : Theme::all()) {
        for (FlashVariant variant : {FlashVariant::default_, FlashVariant::warning,
                 FlashVariant::success, FlashVariant::danger}) {
            QWidget host;
            withTheme(&host, theme);
            auto *flash = new Flash(QStringLiteral("Message"), &host);
            flash->variant(variant);
            const QColor ground
                = composite(flashStyle(variant, theme).background, theme.bgColor.default_);
            const QColor text = overOpaque(flash->messageText()->resolvedColor(), ground);
            EXPECT_GE(contrastRatio(text, ground), 3.0)
                << theme.name.toStdString() << " variant " << int(variant);
        }
    }
    // Where the default text would not read, the emphasis foreground stands in.
    const Theme &dimmed = Theme::darkDimmed();
    EXPECT_EQ(readableTextOnTint(dimmed, dimmed.bgColor.danger.muted), dimmed.fgColor.onEmphasis);
    EXPECT_EQ(readableTextOnTint(Theme::light(), Theme::light().bgColor.danger.muted),
        Theme::light().fgColor.default_);
}

TEST(Flash, HugsItsMessageUnlessFull)
{
    Flash hugging(QStringLiteral("Short"));
    EXPECT_EQ(hugging.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    Flash full(QStringLiteral("Short"));
    full.full();
    EXPECT_EQ(full.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    full.full(false);
    EXPECT_EQ(full.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
}

TEST(Banner, MeasuresFollowTitleActionsDismissAndLayout)
{
    struct Case
    {
        const char *name;
        std::function<void(BannerConfig &)> configure;
        double padding;
        double iconColumn;
        double iconSize;
        double contentPadding;
        double actionsBottom;
    };
    const Case cases[] = {
        {"plain message", [](BannerConfig &) {}, 8, 36, 20, 6, 0},
        {"title hidden, no actions",
            [](BannerConfig &c) {
                c.bannerTitle = QStringLiteral("T");
                c.hideTitle = true;
            },
            8, 32, 16, 8, 0},
        {"title hidden with an action label alone",
            [](BannerConfig &c) {
                c.hideTitle = true;
                c.primaryActionLabel = QStringLiteral("Go");
            },
            8, 36, 20, 8, 0},
        {"compact", [](BannerConfig &c) { c.bannerLayout = BannerLayout::compact; }, 4, 28, 20, 6,
            0},
        {"dismissible with actions",
            [](BannerConfig &c) {
                c.onDismiss = [] {};
                c.secondaryActionLabel = QStringLiteral("Later");
            },
            8, 36, 20, 8, 6},
    };
    for (const Case &c : cases) {
        BannerConfig config;
        c.configure(config);
        const BannerMeasures m = bannerMeasures(config, Theme::default_());
        EXPECT_EQ(m.padding, c.padding) << c.name;
        EXPECT_EQ(m.iconContainerWidth, c.iconColumn) << c.name;
        EXPECT_EQ(m.iconPixelSize, c.iconSize) << c.name;
        EXPECT_EQ(m.contentVerticalPadding, c.contentPadding) << c.name;
        EXPECT_EQ(m.actionsBottomPadding, c.actionsBottom) << c.name;
    }

    // The icon frame is padded on both sides: 36 + 2 × 8 at rest, 28 + 2 × 4 compact.
    Banner banner(QStringLiteral("Saved"));
    showLaidOut(&banner, QSize(300, 60));
    EXPECT_EQ(banner.iconColumn()->width(), 52);
    banner.layout(BannerLayout::compact);
    showLaidOut(&banner, QSize(300, 60));
    EXPECT_EQ(banner.iconColumn()->width(), 36);
    EXPECT_EQ(banner.dismissButton(), nullptr);
}

TEST(Banner, CustomIconOnlyForInfo)
{
    BannerConfig config;
    config.customIcon = QStringLiteral("star.fill");
    EXPECT_EQ(bannerStyle(config, Theme::default_()).symbol, QStringLiteral("star.fill"));
    config.variant = BannerVariant::success;
    EXPECT_EQ(
        bannerStyle(config, Theme::default_()).symbol, QStringLiteral("checkmark.circle.fill"));
    config.variant = BannerVariant::critical;
    EXPECT_EQ(bannerStyle(config, Theme::default_()).symbol, QStringLiteral("octagon.fill"));
}

TEST(Banner, SpaceAndEnterPressActionsAndDismiss)
{
    int primary = 0;
    int secondary = 0;
    int dismissed = 0;
    QWidget window;
    auto *banner = new Banner(QStringLiteral("Your key expires soon."), &window);
    banner->title(QStringLiteral("Key"))
        .primaryAction(QStringLiteral("Renew"), [&] { ++primary; })
        .secondaryAction(QStringLiteral("Later"), [&] { ++secondary; })
        .dismissible([&] { ++dismissed; });
    window.resize(480, 140);
    banner->resize(480, 140);
    window.show();
    window.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_NE(banner->primaryButton(), nullptr);
    ASSERT_NE(banner->secondaryButton(), nullptr);
    ASSERT_NE(banner->dismissButton(), nullptr);
    const std::pair<QWidget *, Qt::Key> presses[] = {{banner->primaryButton(), Qt::Key_Space},
        {banner->secondaryButton(), Qt::Key_Return}, {banner->dismissButton(), Qt::Key_Enter}};
    for (auto [button, key] : presses) {
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, key);
    }
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(secondary, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(banner->dismissButton()->toolTip(), QStringLiteral("Dismiss banner"));
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(banner->dismissButton());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Dismiss banner"));

    // A label without a handler chooses the action layout but draws no button.
    Banner labelOnly(QStringLiteral("Note"));
    labelOnly.config.primaryActionLabel = QStringLiteral("Go");
    labelOnly.apply();
    EXPECT_EQ(labelOnly.primaryButton(), nullptr);
    EXPECT_EQ(labelOnly.measures().contentVerticalPadding, 8);
}

TEST(InlineMessage, SizesPickSymbolsFontsAndMinimumHeight)
{
    const Theme &theme = Theme::default_();
    EXPECT_DOUBLE_EQ(inlineMessageMinIconHeight(InlineMessageSize::medium, theme), 14 * 1.4285);
    EXPECT_DOUBLE_EQ(inlineMessageMinIconHeight(InlineMessageSize::small, theme), 12 * 1.6666);
    struct Case
    {
        InlineMessageVariant variant;
        const char *small;
        const char *medium;
        Color colour;
    };
    const Case cases[] = {{InlineMessageVariant::critical, "exclamationmark.triangle.fill",
                              "exclamationmark.triangle", theme.fgColor.danger},
        {InlineMessageVariant::success, "checkmark.circle.fill", "checkmark.circle",
            theme.fgColor.success},
        {InlineMessageVariant::unavailable, "exclamationmark.triangle.fill",
            "exclamationmark.triangle", theme.fgColor.muted},
        {InlineMessageVariant::warning, "exclamationmark.triangle.fill", "exclamationmark.triangle",
            theme.fgColor.attention}};
    for (const Case &c : cases) {
        InlineMessage message(c.variant, QStringLiteral("Message"));
        EXPECT_EQ(message.iconName(), QString::fromLatin1(c.medium));
        EXPECT_EQ(message.messageText()->resolvedColor(), c.colour);
        EXPECT_EQ(message.messageText()->resolvedFont().pixelSize(), 14);
        message.size(InlineMessageSize::small);
        EXPECT_EQ(message.iconName(), QString::fromLatin1(c.small));
        EXPECT_EQ(message.messageText()->resolvedFont().pixelSize(), 12);
        EXPECT_EQ(message.columnGap(), 12);
    }
}
