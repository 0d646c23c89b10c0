#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Link.h"
#include "HaldenKit/Components/SettingsToggle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ToggleSwitch.h"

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
    QTest::mouseClick(row.titleText(), Qt::LeftButton);
    EXPECT_TRUE(on.get()) << "the title takes no clicks";

    const QImage image = render(&row, QSize(400, 160));
    const Theme &t = row.theme();
    EXPECT_LE(colourDistance(image.pixelColor(200, 0), overWhite(t.borderColor.default_)), 2);
    EXPECT_LE(colourDistance(image.pixelColor(6, 80), overWhite(t.bgColor.inset)), 2);
}

TEST(SettingsToggle, ExampleRowShowsWhatAPhraseBecomes)
{
    Binding<bool> on(true);
    SettingsToggleWithExample row(QStringLiteral("Smart lists"), QStringLiteral("New"),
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
