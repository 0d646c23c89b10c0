/*
 * Checks a settings row by clicking it, measuring it and reading its rendered pixels, to show that
 * unfolding the details and switching the setting do not affect each other. The click tests lay
 * the row out first, because a click needs real positions to land on, then read back the link's
 * label, the content's visibility and the bound boolean. The badge test measures the pill against
 * the title and compares its painted colour with one composited from theme tokens, while the theme
 * changes under a live host.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/SettingsToggle.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ToggleSwitch.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

TEST(SettingsToggle, DetailsLinkExpandsWithoutTouchingTheSetting)
{
    Binding<bool> on(false);
    auto *details = new Text(QStringLiteral("More about it"));
    SettingsToggle row(
        QStringLiteral("Play sounds"), QStringLiteral("When a dictation starts"), on);
    row.details(QStringLiteral("Show details"), details);
    showLaidOut(&row, QSize(400, 200));
    EXPECT_FALSE(row.isExpanded());
    EXPECT_TRUE(details->isHidden());
    EXPECT_EQ(row.detailsLink()->label(), QStringLiteral("Show details"));

    QTest::mouseClick(row.detailsLink(), Qt::LeftButton);
    EXPECT_TRUE(row.isExpanded());
    EXPECT_FALSE(details->isHidden());
    EXPECT_EQ(row.detailsLink()->label(), QStringLiteral("Hide details"));
    EXPECT_FALSE(on.get()) << "expanding leaves the setting alone";

    QTest::mouseClick(row.toggle()->track(), Qt::LeftButton);
    EXPECT_TRUE(on.get());
    EXPECT_TRUE(row.isExpanded()) << "switching leaves the details alone";
    // The setting is true by now, so a title that acted as a second switch would turn it back to
    // false and be caught here.
    QTest::mouseClick(row.titleText(), Qt::LeftButton);
    EXPECT_TRUE(on.get()) << "the title takes no clicks";

    const QImage image = render(&row, QSize(400, 160));
    const Theme &t = row.theme();
    // The samples are the middle of the top edge, for the border, and a point close to the left
    // edge at half height, for the fill. The tokens are flattened over white before they are
    // compared.
    EXPECT_LE(colourDistance(image.pixelColor(200, 0), overWhite(t.borderColor.default_)), 2);
    EXPECT_LE(colourDistance(image.pixelColor(6, 80), overWhite(t.bgColor.inset)), 2);
}

TEST(SettingsToggle, ExampleRowShowsWhatAPhraseBecomes)
{
    Binding<bool> on(true);
    SettingsToggleWithExample row(QStringLiteral("Smart lists"), QString(QStringLiteral("New")),
        QStringLiteral("Numbers spoken lists"), on, QStringLiteral("one milk two eggs"),
        QStringLiteral("1. Milk\n2. Eggs"));
    showLaidOut(&row, QSize(400, 300));
    ASSERT_NE(row.badgeText(), nullptr);
    EXPECT_EQ(row.badgeText()->resolvedColor(), row.theme().fgColor.attention);
    EXPECT_EQ(row.detailsLink()->label(), QStringLiteral("Show example"));
    QTest::mouseClick(row.detailsLink(), Qt::LeftButton);
    EXPECT_EQ(row.detailsLink()->label(), QStringLiteral("Hide example"));
    EXPECT_FALSE(row.detailsContent()->isHidden());
    EXPECT_TRUE(on.get());
}

TEST(SettingsToggle, TheBadgeIsAPaddedPill12AfterTheTitleInTheThemeOfTheMoment)
{
    const struct
    {
        const char *name;
        // The optional tells an empty badge from no badge: QString() still holds a value and must
        // draw a pill, while std::nullopt, used by the last row of this test, must give a null
        // pill.
        std::optional<QString> badge;
    } cases[] = {
        {"a word", QStringLiteral("Experimental")},
        {"an empty text still draws its pill", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto *row = new SettingsToggleWithExample(QStringLiteral("Meta Commands"), c.badge,
            QStringLiteral("Inline transformations"), Binding<bool>(false), QStringLiteral("a"),
            QStringLiteral("b"), &host);
        withTheme(&host, Theme::light());
        showLaidOut(&host, QSize(400, 200));
        // No layout is installed on the host here, so sizing the host does not size the row. The
        // events must then run before any geometry is read.
        row->resize(400, 200);
        QCoreApplication::processEvents();
        QWidget *pill = row->badgePill();
        ASSERT_NE(pill, nullptr);
        Text *text = row->badgeText();
        const QRect title = row->titleText()->geometry();
        const QRect box(pill->mapTo(row, QPoint()), pill->size());
        // QRect::right() is the last column inside the rectangle, hence the + 1. A title at 16
        // that is 100 wide ends at column 115, so the pill must start at 116 + 12 = 128.
        EXPECT_EQ(box.left() - (title.right() + 1), 12) << "spacing.small after the title";
        const QRect inner(text->mapTo(pill, QPoint()), text->size());
        EXPECT_EQ(inner.left(), 8) << "spacing.xsmall inside";
        EXPECT_EQ(pill->width() - (inner.right() + 1), 8);
        EXPECT_EQ(inner.top(), 2);
        EXPECT_EQ(pill->height() - (inner.bottom() + 1), 2);

        for (const Theme *theme : {&Theme::light(), &Theme::dark(), &Theme::darkHighContrast()}) {
            withTheme(&host, *theme);
            QPalette palette = host.palette();
            // The expected colours below start from the theme's default background, so the host
            // has to paint exactly that behind the row.
            palette.setColor(QPalette::Window, theme->bgColor.default_.toQColor());
            host.setPalette(palette);
            host.setAutoFillBackground(true);
            QCoreApplication::processEvents();
            EXPECT_EQ(text->resolvedColor(), theme->fgColor.attention) << theme->name.toStdString();
            const QImage image = host.grab().toImage();
            // Three pixels in is still inside the 8 of padding, so no letter can cover the sample.
            const QPoint inPill = row->mapTo(&host, QPoint(box.left() + 3, box.center().y()));
            const QColor card = composite(theme->bgColor.inset, theme->bgColor.default_);
            const QColor pillFill
                = composite(theme->bgColor.attention.muted, Color::fromQColor(card));
            EXPECT_LE(colourDistance(image.pixelColor(inPill), pillFill), 3)
                << "the pill in " << theme->name.toStdString();
        }
    }

    SettingsToggleWithExample plain(QStringLiteral("Lists"), std::nullopt, QStringLiteral("d"),
        Binding<bool>(false), QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(plain.badgePill(), nullptr) << "none shows no badge";
}
