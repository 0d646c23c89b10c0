#include "ComponentTestSupport.h"

#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListDivider.h"
#include "HaldenKit/Components/ActionListGroup.h"
#include "HaldenKit/Components/ActionListGroupHeading.h"
#include "HaldenKit/Components/ActionListItem.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

const Theme &light()
{
    return Theme::default_();
}

QColor compounded(const Color &layer, int times)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < times; ++i) {
        painter.fillRect(image.rect(), layer.toQColor());
    }
    painter.end();
    return image.pixelColor(0, 0);
}

} // namespace

TEST(ActionListRow, MetricsUseTheControlGapAndFontsBySize)
{
    struct Case
    {
        ActionListItemSize size;
        double height, paddingBlock, padding, font;
    };
    const Case cases[] = {
        {ActionListItemSize::small, 28, 4, 4, 12},
        {ActionListItemSize::medium, 32, 6, 8, 14},
        {ActionListItemSize::large, 40, 10, 8, 16},
    };
    for (const Case &c : cases) {
        const ActionListRowMetrics m = actionListRowMetrics(light(), c.size);
        EXPECT_EQ(m.controlHeight, c.height);
        EXPECT_EQ(m.paddingBlock, c.paddingBlock);
        EXPECT_EQ(m.itemHorizontalPadding, c.padding) << "the gap, not the inline padding";
        EXPECT_EQ(m.textFont.size, c.font);
    }
}

TEST(ActionListRow, ColoursByStateAndVariant)
{
    const Theme &t = light();
    struct Case
    {
        const char *name;
        ActionListRowItem item;
        ActionListRowState state;
        Color label, visual, description, style, row;
    };
    ActionListRowItem plain {QStringLiteral("Copy")};
    ActionListRowItem danger = plain;
    danger.variant = ActionListItemVariant::danger;
    ActionListRowItem disabled = plain;
    disabled.disabled = true;
    ActionListRowItem active = plain;
    active.active = true;
    ActionListRowItem disabledActive = disabled;
    disabledActive.active = true;
    const Color clear = Color::clear();
    const Case cases[] = {
        {"rest", plain, {}, t.fgColor.default_, t.fgColor.muted, t.fgColor.muted, clear, clear},
        {"hovered", plain, {true, false}, t.fgColor.default_, t.fgColor.muted, t.fgColor.muted,
            t.bgColor.muted, clear},
        {"pressed", plain, {true, true}, t.fgColor.default_, t.fgColor.muted, t.fgColor.muted,
            t.bgColor.neutral.muted, clear},
        {"active and hovered keeps the active layers", active, {true, false}, t.fgColor.default_,
            t.fgColor.muted, t.fgColor.muted, t.bgColor.neutral.muted, t.bgColor.neutral.muted},
        {"danger keeps a muted description", danger, {}, t.fgColor.danger, t.fgColor.danger,
            t.fgColor.muted, clear, clear},
        {"disabled never hovers", disabled, {true, true}, t.fgColor.disabled, t.fgColor.disabled,
            t.fgColor.disabled, clear, clear},
        {"disabled and active keeps the row layer", disabledActive, {}, t.fgColor.disabled,
            t.fgColor.disabled, t.fgColor.disabled, clear, t.bgColor.neutral.muted},
    };
    for (const Case &c : cases) {
        const ActionListRowColors colors = actionListRowColors(t, c.item, c.state);
        EXPECT_EQ(colors.label, c.label) << c.name;
        EXPECT_EQ(colors.visual, c.visual) << c.name;
        EXPECT_EQ(colors.description, c.description) << c.name;
        EXPECT_EQ(colors.styleBackground, c.style) << c.name;
        EXPECT_EQ(colors.rowBackground, c.row) << c.name;
    }
}

TEST(ActionListRow, LayoutInsetsIndicatorAndDivider)
{
    const Theme &t = light();
    const QRectF rect(0, 0, 300, 32);
    ActionListRowItem item {QStringLiteral("Copy")};
    ActionListEnvironment inset;
    ActionListRowLayout layout = layoutActionListRow(t, item, inset, rect);
    EXPECT_EQ(layout.label.left(), 12 + 8) << "inset spacer, then the gap";
    EXPECT_EQ(layout.label.right(), 300 - 12 - 8);
    EXPECT_FALSE(layout.indicator);
    EXPECT_FALSE(layout.divider);

    ActionListEnvironment full {ActionListVariant::full, ActionListSelectionVariant::single, true};
    item.leadingVisual = ActionListVisual::symbolNamed(QStringLiteral("doc.on.doc"));
    layout = layoutActionListRow(t, item, full, rect);
    ASSERT_TRUE(layout.indicator);
    EXPECT_EQ(*layout.indicator, QRectF(12, 8, 16, 16)) << "centred in a 32 px column";
    EXPECT_EQ(layout.leading->left(), 32);
    EXPECT_EQ(layout.label.left(), 64 + 8);
    ASSERT_TRUE(layout.divider);
    EXPECT_EQ(layout.divider->left(), 32 + 8) << "the indicator column does not move the divider";

    item.leadingVisual.reset();
    layout = layoutActionListRow(t, item, {ActionListVariant::inset, std::nullopt, true}, rect);
    EXPECT_EQ(layout.divider->left(), 8) << "nor does the inset spacer";
}

TEST(ActionListRow, PaintedStatesMatchTheTokens)
{
    const Theme &t = light();
    QImage image(200, 32, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&](const ActionListRowItem &item, ActionListRowState state,
                     ActionListEnvironment env = {}) {
        image.fill(Qt::white);
        QPainter painter(&image);
        paintActionListRow(painter, t, item, env, state, image.rect());
    };
    ActionListRowItem item {QStringLiteral("Row")};
    paint(item, {true, false});
    EXPECT_LE(colourDistance(image.pixelColor(190, 2), overWhite(t.bgColor.muted)), 1) << "hover";

    item.active = true;
    paint(item, {});
    EXPECT_LE(colourDistance(image.pixelColor(190, 2), compounded(t.bgColor.neutral.muted, 2)), 1)
        << "the two neutral.muted layers of an active row compound";

    ActionListRowItem selected {QStringLiteral("Row")};
    selected.selected = true;
    paint(selected, {}, {ActionListVariant::full, ActionListSelectionVariant::single, false});
    EXPECT_LE(colourDistance(image.pixelColor(20, 16), overWhite(t.bgColor.accent.emphasis)), 2)
        << "the 8 px dot";
    EXPECT_LE(colourDistance(image.pixelColor(15, 16), QColor(Qt::white)), 40)
        << "clear between the dot and the ring";

    paint(selected, {}, {ActionListVariant::full, ActionListSelectionVariant::multiple, false});
    EXPECT_LE(colourDistance(image.pixelColor(14, 10), overWhite(t.bgColor.accent.emphasis)), 2)
        << "the filled square";
}

TEST(ActionList, EnvironmentComesFromTheNearestListAndGroup)
{
    ActionList outer;
    outer.selectionVariant(ActionListSelectionVariant::multiple).showDividers(true);
    auto *loose = new ActionListItem(QStringLiteral("Loose"));
    auto *group = new ActionListGroup(new ActionListGroupHeading(QStringLiteral("Models")));
    group->selectionVariant(ActionListSelectionVariant::single);
    auto *grouped = new ActionListItem(QStringLiteral("Grouped"));
    group->addItem(grouped);
    auto *inner = new ActionList;
    auto *nested = new ActionListItem(QStringLiteral("Nested"));
    inner->addItem(nested);
    outer.addItem(loose).addItem(group).addItem(inner);

    EXPECT_EQ(loose->environment().selectionVariant, ActionListSelectionVariant::multiple);
    EXPECT_TRUE(loose->environment().showDividers);
    EXPECT_EQ(grouped->environment().selectionVariant, ActionListSelectionVariant::single);
    EXPECT_EQ(nested->environment().selectionVariant, std::nullopt)
        << "a nested list restores its own settings";
    EXPECT_FALSE(nested->environment().showDividers);

    ActionListItem outside(QStringLiteral("Outside"));
    EXPECT_EQ(outside.environment().variant, ActionListVariant::inset);

    showLaidOut(&outer, QSize(300, 400));
    EXPECT_EQ(loose->geometry().top(), 12) << "an inset list pads 12 px above";
    outer.variant(ActionListVariant::full);
    QCoreApplication::processEvents();
    EXPECT_EQ(loose->geometry().top(), 0);
}

TEST(ActionList, ArrowsHomeAndEndMoveBetweenEnabledRowsAndEnterChooses)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new ActionList;
    layout->addWidget(list);
    std::vector<ActionListItem *> rows;
    int chosen = -1;
    for (int i = 0; i < 4; ++i) {
        auto *row = new ActionListItem(QStringLiteral("Row %1").arg(i));
        row->onSelect([&chosen, i] { chosen = i; });
        list->addItem(row);
        rows.push_back(row);
    }
    rows[2]->disabled();
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    rows[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[0], Qt::Key_Down);
    EXPECT_TRUE(rows[1]->hasFocus());
    EXPECT_TRUE(rows[1]->rowState().hovered) << "the current row has the hover look";
    QTest::keyClick(rows[1], Qt::Key_Down);
    EXPECT_TRUE(rows[3]->hasFocus()) << "the disabled row is skipped";
    QTest::keyClick(rows[3], Qt::Key_Home);
    EXPECT_TRUE(rows[0]->hasFocus());
    QTest::keyClick(rows[0], Qt::Key_End);
    QTest::keyClick(rows[3], Qt::Key_Return);
    EXPECT_EQ(chosen, 3);
}
