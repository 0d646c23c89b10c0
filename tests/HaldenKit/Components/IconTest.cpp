#include "ComponentTestSupport.h"

#include "HaldenKit/Components/CircleBadge.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

TEST(Icon, SizesAreFixedPoints)
{
    const std::pair<IconSize, int> cases[] = {{IconSize::small, 16}, {IconSize::medium, 24},
        {IconSize::large, 32}, {IconSize::xlarge, 64}};
    for (auto [size, points] : cases) {
        Icon icon(QStringLiteral("gear"));
        icon.size(size);
        EXPECT_EQ(icon.sizeHint(), QSize(points, points));
    }
    Icon plain(QStringLiteral("gear"));
    EXPECT_EQ(plain.sizeHint(), QSize(16, 16));
    EXPECT_TRUE(plain.isDecorative());
    plain.accessibilityLabel(QString());
    EXPECT_FALSE(plain.isDecorative());
}

TEST(Icon, ExplicitColourWinsOverTheTokenInEitherOrder)
{
    const Theme &theme = Theme::default_();
    const Color c = Color::rgba(0.1, 0.2, 0.3);
    Icon first(QStringLiteral("gear"));
    first.foregroundColor(c).color(Icon::ColorToken::danger);
    Icon second(QStringLiteral("gear"));
    second.color(Icon::ColorToken::danger).foregroundColor(c);
    EXPECT_EQ(first.resolvedColor(), c);
    EXPECT_EQ(second.resolvedColor(), c);
    EXPECT_EQ(Icon(QStringLiteral("gear")).resolvedColor(), theme.fgColor.default_);
    std::unique_ptr<Icon> success(Icon::success(QStringLiteral("checkmark")));
    EXPECT_EQ(success->resolvedColor(), theme.fgColor.success);
    QWidget host;
    success->setParent(&host);
    withTheme(&host, Theme::dark());
    EXPECT_EQ(success->resolvedColor(), Theme::dark().fgColor.success);
    success.release();
}

TEST(Icon, DrawsItsGlyphInTheResolvedColour)
{
    Icon icon(QStringLiteral("circle.fill"));
    icon.size(IconSize::medium).color(Icon::ColorToken::danger);
    const QImage image = render(&icon);
    EXPECT_LE(
        colourDistance(image.pixelColor(12, 12), overWhite(Theme::default_().fgColor.danger)), 2);
}

// A symbol on whole pixels is drawn from its kept shaping, one off them by Qt directly: both
// give the pixels of drawText in the box, centred or at the top, time after time.
TEST(Icon, SymbolsDrawAsDrawTextInTheirBox)
{
    struct Case
    {
        const char *name;
        const char *symbol;
        QRectF box;
        double pixelSize;
        bool alignTop;
    };
    const Case cases[] = {
        {"row icon", "gearshape", QRectF(27, 6, 20, 20), 16, false},
        {"chevron", "chevron.down", QRectF(223, 10, 12, 12), 12, false},
        {"large at the top", "mic.fill", QRectF(4, 2, 40, 44), 32, true},
        {"box on half pixels", "doc.text", QRectF(10.5, 3.5, 20, 20), 16, false},
        {"box narrower than the glyph", "keyboard", QRectF(2, 2, 9, 9), 16, false},
    };
    const QColor colour(40, 80, 160);
    for (const Case &c : cases) {
        const QString symbol = QString::fromUtf8(c.symbol);
        auto canvas = [] {
            QImage image(260, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        QImage expected = canvas();
        {
            QPainter painter(&expected);
            painter.setFont(IconGlyphs::font(c.pixelSize));
            painter.setPen(colour);
            painter.drawText(c.box,
                (c.alignTop ? Qt::AlignTop : Qt::AlignVCenter) | Qt::AlignHCenter,
                IconGlyphs::glyph(symbol));
        }
        // Twice: the second draws from what the first kept.
        for (int round = 0; round < 2; ++round) {
            QImage drawn = canvas();
            QPainter painter(&drawn);
            paintSymbol(painter, c.box, symbol, c.pixelSize, colour, c.alignTop);
            painter.end();
            EXPECT_EQ(drawn, expected) << c.name << " round " << round;
        }
    }
}

TEST(Icon, UnknownNameDrawsNothingKeepsItsBoxAndLogsOnce)
{
    LibraryLogCapture log;
    Icon icon(QStringLiteral("no.such.symbol"));
    icon.size(IconSize::large);
    EXPECT_FALSE(icon.hasGlyph());
    EXPECT_EQ(icon.sizeHint(), QSize(32, 32));
    const QImage image = render(&icon);
    render(&icon);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white));
        }
    }
    EXPECT_EQ(log.lines,
        QStringList {QStringLiteral("[HUI.Icon] No glyph for symbol \"no.such.symbol\"")});
}

TEST(Icon, TableCoversTheNamesTheAppAndLibraryUse)
{
    const char *names[] = {"mic.fill", "stop.fill", "gearshape.fill", "doc.on.doc",
        "arrow.triangle.2.circlepath", "xmark", "checkmark", "chevron.down",
        "exclamationmark.triangle.fill", "checkmark.circle.fill", "xmark.circle.fill",
        "info.circle.fill", "arrow.clockwise", "trash", "pencil", "plus", "minus", "folder",
        "magnifyingglass", "arrow.up.left.and.arrow.down.right", "doc.text", "arrow.triangle.merge",
        "arrow.triangle.branch", "exclamationmark.circle", "hand.point.up", "aqi.medium",
        "highlighter", "sparkles", "waveform", "ellipsis", "play.circle.fill", "pin.fill",
        "key.fill"};
    for (const char *name : names) {
        EXPECT_TRUE(IconGlyphs::codePoint(QString::fromLatin1(name))) << name;
    }
    for (const QString &name : {Icon::repo(), Icon::gitCommit(), Icon::issueClosed(),
             Icon::filter(), Icon::fileBinary(), Icon::people(), Icon::unlock(), Icon::tag(),
             Icon::globe(), Icon::question(), Icon::lightBulb()}) {
        EXPECT_TRUE(IconGlyphs::codePoint(name)) << name.toStdString();
    }
    // Outline and filled twins are different glyphs.
    EXPECT_NE(IconGlyphs::codePoint(QStringLiteral("star")),
        IconGlyphs::codePoint(QStringLiteral("star.fill")));
    EXPECT_NE(IconGlyphs::codePoint(QStringLiteral("heart")),
        IconGlyphs::codePoint(QStringLiteral("heart.fill")));
    EXPECT_NE(IconGlyphs::codePoint(QStringLiteral("circle")),
        IconGlyphs::codePoint(QStringLiteral("circle.fill")));
}

TEST(IconButton, SizesVariantsAndStates)
{
    const ButtonTokens &button = Theme::default_().components.button;
    const std::pair<ButtonSize, int> sizes[]
        = {{ButtonSize::small, 28}, {ButtonSize::medium, 32}, {ButtonSize::large, 40}};
    for (auto [size, side] : sizes) {
        IconButton b(QStringLiteral("gear"), QStringLiteral("Settings"), [] {});
        b.size(size);
        EXPECT_EQ(b.sizeHint(), QSize(side, side));
    }
    IconButton plain(QStringLiteral("gear"), QStringLiteral("Settings"), [] {});
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(plain.buttonVariant(), ButtonVariant::default_);
    EXPECT_EQ(plain.colors().background, button.default_.bgColor.rest);
    EXPECT_EQ(plain.colors().shadow.layers.size(), button.default_.shadow.resting.layers.size());
    const QImage image = render(&plain);
    EXPECT_LE(
        colourDistance(image.pixelColor(16, 0), overWhite(button.default_.borderColor.rest)), 12);
    EXPECT_LE(colourDistance(image.pixelColor(4, 16), overWhite(button.default_.bgColor.rest)), 2);
    // The 6-point corner leaves the very corner pixel unpainted.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

    IconButton danger(QStringLiteral("trash"), QStringLiteral("Delete"), [] {});
    danger.variant(ButtonVariant::danger);
    danger.setEnabled(false);
    EXPECT_EQ(danger.colors().background, button.danger.bgColor.disabled);
    EXPECT_EQ(danger.colors().border, button.default_.borderColor.disabled);
    EXPECT_TRUE(danger.colors().shadow.layers.empty());
    EXPECT_EQ(danger.graphicsEffect(), nullptr);

    IconButton invisible(QStringLiteral("xmark"), QStringLiteral("Close"), [] {});
    invisible.variant(ButtonVariant::invisible);
    invisible.resize(invisible.sizeHint());
    QTest::mousePress(&invisible, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(invisible.state(), InteractionState::pressed);
    EXPECT_EQ(invisible.colors().border, button.invisible.borderColor.hover);
    EXPECT_EQ(invisible.colors().background, button.invisible.bgColor.active);
    QTest::mouseRelease(&invisible, Qt::LeftButton, {}, QPoint(5, 5));

    IconButton circle(QStringLiteral("mic.fill"), QStringLiteral("Record"), [] {});
    circle.circular();
    const QImage round = render(&circle);
    // A circle leaves more of the corner unpainted than the rounded square.
    EXPECT_EQ(round.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_NE(render(&plain).pixelColor(3, 3), QColor(Qt::white));
}

TEST(IconButton, RunsItsActionOncePerReleaseUnlessDisabled)
{
    int runs = 0;
    IconButton button(QStringLiteral("gear"), QStringLiteral("Settings"), [&] { ++runs; });
    button.resize(button.sizeHint());
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(runs, 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(16, 16));
    EXPECT_EQ(runs, 1);
}

TEST(CircleBadge, DiameterIconBoxAndColours)
{
    struct Case
    {
        const char *name;
        CircleBadgeSize size;
        double diameter, boxWidth, boxHeight;
    };
    const Case cases[] = {
        {"small", CircleBadgeSize::small(), 56, 33.6, 30.8},
        {"medium", CircleBadgeSize::medium(), 96, 57.6, 52.8},
        {"large", CircleBadgeSize::large(), 128, 76.8, 70.4},
        {"custom 40", CircleBadgeSize::custom(40), 40, 24, 22},
    };
    for (const Case &c : cases) {
        CircleBadge badge(QStringLiteral("star"));
        badge.size(c.size);
        EXPECT_EQ(badge.sizeHint(), QSize(int(c.diameter), int(c.diameter))) << c.name;
        EXPECT_DOUBLE_EQ(badge.iconMaxWidth(), c.boxWidth) << c.name;
        EXPECT_DOUBLE_EQ(badge.iconMaxHeight(), c.boxHeight) << c.name;
    }
    const Theme &theme = Theme::default_();
    CircleBadge plain(QStringLiteral("star"));
    EXPECT_EQ(plain.backgroundColor(), theme.bgColor.default_);
    EXPECT_EQ(plain.borderColor(), theme.borderColor.muted);
    EXPECT_EQ(plain.iconColor(), theme.fgColor.muted);
    CircleBadge primary(QStringLiteral("star"));
    primary.variant(CircleBadgeVariant::primary);
    CircleBadge accent(QStringLiteral("star"));
    accent.variant(CircleBadgeVariant::accent);
    EXPECT_EQ(primary.backgroundColor(), accent.backgroundColor());
    EXPECT_EQ(primary.borderColor(), accent.borderColor());
    EXPECT_EQ(accent.iconColor(), theme.fgColor.onEmphasis);
    // The outline lies inside: the outermost row of the circle is the border colour.
    CircleBadge success(QStringLiteral("star"));
    success.size(CircleBadgeSize::small()).variant(CircleBadgeVariant::success);
    const QImage image = render(&success);
    EXPECT_LE(
        colourDistance(image.pixelColor(28, 6), overWhite(theme.bgColor.success.emphasis)), 2);
    EXPECT_LE(
        colourDistance(image.pixelColor(28, 0), overWhite(theme.borderColor.success.emphasis)), 40);
}
