#include "ComponentTestSupport.h"

#include "HaldenKit/Components/BranchName.h"
#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/FlowLayout.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Label.h"
#include "HaldenKit/Components/LabelGroup.h"
#include "HaldenKit/Components/LabelGroupSimple.h"
#include "HaldenKit/Components/StateLabel.h"
#include "HaldenKit/Components/TrafficLights.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace HUI;

TEST(Label, SizesAndPaddings)
{
    const std::tuple<LabelSize, int, double> cases[]
        = {{LabelSize::small, 20, 6}, {LabelSize::large, 24, 8}};
    for (auto [size, height, padding] : cases) {
        Label label(QStringLiteral("bug"));
        label.size(size);
        const QFontMetricsF metrics(label.textFont());
        EXPECT_EQ(label.sizeHint(),
            QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("bug")) + 2 * padding)),
                height));
        EXPECT_EQ(label.textFont().weight(), QFont::Medium);
        EXPECT_EQ(label.textFont().pixelSize(), 12);
    }
    // Modifier order does not matter.
    Label a(QStringLiteral("x"));
    a.size(LabelSize::large).variant(LabelVariant::danger);
    Label b(QStringLiteral("x"));
    b.variant(LabelVariant::danger).size(LabelSize::large);
    EXPECT_EQ(a.sizeHint(), b.sizeHint());
    EXPECT_EQ(a.colors().foreground, b.colors().foreground);
}

TEST(Label, ColouredVariantsUseTheSemanticRoles)
{
    const Theme &t = Theme::default_();
    struct Case
    {
        LabelVariant variant;
        Color fg, bg, border;
    };
    const Case cases[] = {
        {LabelVariant::default_, t.fgColor.default_, Color::clear(), t.borderColor.default_},
        {LabelVariant::primary, t.fgColor.default_, Color::clear(), t.fgColor.default_},
        {LabelVariant::secondary, t.fgColor.muted, Color::clear(), t.borderColor.muted},
        {LabelVariant::accent, t.fgColor.accent, t.bgColor.accent.muted,
            t.borderColor.accent.muted},
        {LabelVariant::success, t.fgColor.success, t.bgColor.success.muted,
            t.borderColor.success.muted},
        {LabelVariant::attention, t.fgColor.attention, t.bgColor.attention.muted,
            t.borderColor.attention.muted},
        {LabelVariant::severe, t.fgColor.severe, t.bgColor.severe.muted,
            t.borderColor.severe.muted},
        {LabelVariant::danger, t.fgColor.danger, t.bgColor.danger.muted,
            t.borderColor.danger.muted},
    };
    for (const Case &c : cases) {
        for (LabelState state : {LabelState::rest, LabelState::hovered, LabelState::pressed}) {
            const Label::Colors colors = Label::colorsFor(t, c.variant, state);
            EXPECT_EQ(colors.foreground, c.fg);
            EXPECT_EQ(colors.background, c.bg);
            EXPECT_EQ(colors.border, c.border);
        }
        // Visible in every theme: the text never has the clear colour.
        for (const Theme &theme : Theme::all()) {
            EXPECT_FALSE(Label::colorsFor(theme, c.variant, LabelState::rest).foreground.isClear())
                << theme.name.toStdString();
        }
    }
}

TEST(Label, PressedWinsOverHoveredOverRest)
{
    Label label(QStringLiteral("x"));
    label.resize(label.sizeHint());
    EXPECT_EQ(label.state(), LabelState::rest);
    hover(&label, true);
    EXPECT_EQ(label.state(), LabelState::hovered);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(label.state(), LabelState::pressed);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(label.state(), LabelState::hovered)
        << "released over the label: back to hover, not rest";
    hover(&label, false);
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(label.state(), LabelState::pressed);
}

TEST(CounterLabel, PillAroundTheCountShownUnchanged)
{
    const Theme &t = Theme::default_();
    struct Case
    {
        CounterLabel *label;
        QString text;
    };
    CounterLabel five(5);
    CounterLabel big(123456);
    CounterLabel negative(-3);
    CounterLabel zero(0);
    CounterLabel plus(QStringLiteral("99+"));
    for (const Case &c : {Case {&five, QStringLiteral("5")}, Case {&big, QStringLiteral("123456")},
             Case {&negative, QStringLiteral("-3")}, Case {&zero, QStringLiteral("0")},
             Case {&plus, QStringLiteral("99+")}}) {
        EXPECT_EQ(c.label->count(), c.text);
        const QFontMetricsF metrics(c.label->textFont());
        EXPECT_EQ(c.label->sizeHint(),
            QSize(int(std::ceil(metrics.horizontalAdvance(c.text) + 12)),
                int(std::ceil(metrics.height() + 4))));
    }
    EXPECT_EQ(five.accessibleName(), QStringLiteral("(5)"));
    EXPECT_EQ(five.textFont().weight(), QFont::DemiBold);
    EXPECT_EQ(five.backgroundColor(), t.components.counter.bgColor.muted);
    EXPECT_EQ(five.foregroundColor(), t.fgColor.default_);
    five.variant(CounterLabelVariant::primary);
    EXPECT_EQ(five.backgroundColor(), t.components.counter.bgColor.emphasis);
    EXPECT_EQ(five.foregroundColor(), t.fgColor.onEmphasis);
    EXPECT_EQ(five.borderColor(), t.components.counter.borderColor);
    CounterLabel empty {QString()};
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
}

TEST(StateLabel, StatusesSymbolsAndColours)
{
    const Theme &t = Theme::default_();
    StateLabel plain(QStringLiteral("Open"));
    EXPECT_EQ(plain.labelStatus(), StateLabelStatus::issueOpened);
    EXPECT_EQ(plain.labelSize(), StateLabelSize::medium);
    EXPECT_EQ(StateLabel::iconName(StateLabelStatus::issueOpened),
        QStringLiteral("exclamationmark.circle"));
    EXPECT_EQ(plain.backgroundColor(), t.bgColor.open.emphasis);
    EXPECT_EQ(plain.horizontalPadding(), 12);
    EXPECT_EQ(plain.verticalPadding(), 8);
    EXPECT_EQ(plain.textFont().pixelSize(), 14);
    EXPECT_EQ(plain.textFont().weight(), QFont::DemiBold);

    StateLabel withIcon(QStringLiteral("Open"));
    withIcon.status(StateLabelStatus::pullOpened);
    StateLabel withoutIcon(QStringLiteral("Open"));
    withoutIcon.status(StateLabelStatus::open);
    EXPECT_FALSE(StateLabel::iconName(StateLabelStatus::open));
    EXPECT_FALSE(StateLabel::iconName(StateLabelStatus::closed));
    EXPECT_EQ(withIcon.sizeHint().width() - withoutIcon.sizeHint().width(), 14 + 4)
        << "icon and a 4-point gap";

    StateLabel small(QStringLiteral("x"));
    small.size(StateLabelSize::small);
    EXPECT_EQ(small.horizontalPadding(), 8);
    EXPECT_EQ(small.verticalPadding(), 4);

    // The done role is clear in every built-in palette: closed and merged fall back to neutral.
    for (const Theme &theme : Theme::all()) {
        for (StateLabelStatus status : {StateLabelStatus::issueClosed, StateLabelStatus::pullMerged,
                 StateLabelStatus::closed}) {
            QWidget host;
            auto *label = new StateLabel(QStringLiteral("x"), &host);
            label->status(status);
            withTheme(&host, theme);
            EXPECT_EQ(label->backgroundColor(), theme.bgColor.neutral.emphasis)
                << theme.name.toStdString();
            EXPECT_EQ(label->borderColor(), theme.borderColor.neutral.emphasis);
        }
    }
    StateLabel pullClosed(QStringLiteral("x"));
    pullClosed.status(StateLabelStatus::pullClosed);
    EXPECT_EQ(pullClosed.backgroundColor(), t.bgColor.closed.emphasis);
    EXPECT_EQ(pullClosed.foregroundColor(), t.fgColor.onEmphasis);
}

TEST(TrafficLights, GeometryHoverAndClicks)
{
    int closes = 0;
    int minimizes = 0;
    TrafficLights lights([&] { ++closes; }, [&] { ++minimizes; });
    lights.resize(lights.sizeHint());
    using B = TrafficLights::TrafficLightButton;
    EXPECT_EQ(lights.circleRect(B::close), QRectF(12, 0, 12, 12));
    EXPECT_EQ(
        lights.circleRect(B::minimize).center().x() - lights.circleRect(B::close).center().x(), 20);
    EXPECT_EQ(
        lights.circleRect(B::maximize).center().x() - lights.circleRect(B::minimize).center().x(),
        20);
    EXPECT_EQ(TrafficLights::glyphSize(B::maximize), TrafficLights::glyphSize(B::close) - 1);
    EXPECT_FALSE(lights.hoveredButton());
    QMouseEvent move(QEvent::MouseMove, QPointF(38, 6), QPointF(38, 6), Qt::NoButton, {}, {});
    QApplication::sendEvent(&lights, &move);
    EXPECT_EQ(lights.hoveredButton(), B::minimize);
    hover(&lights, false);
    EXPECT_FALSE(lights.hoveredButton());
    QTest::mouseClick(&lights, Qt::LeftButton, {}, QPoint(18, 6));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(minimizes, 0);
    QTest::mouseClick(&lights, Qt::LeftButton, {}, QPoint(58, 6));
    EXPECT_EQ(closes, 1) << "maximize without an action does nothing";
    const QImage image = render(&lights);
    EXPECT_LE(colourDistance(image.pixelColor(18, 6), TrafficLights::circleColor(B::close)), 1);
    EXPECT_EQ(image.pixelColor(6, 6), QColor(Qt::white));
}

TEST(LabelGroup, FlowsOntoFurtherLinesAndTakesTheOfferedWidth)
{
    LabelGroup group;
    QList<Label *> labels;
    for (int i = 0; i < 6; ++i) {
        auto *label = new Label(QStringLiteral("label %1").arg(i));
        labels << label;
        group.addItem(label);
    }
    const int one = labels[0]->sizeHint().width();
    const int width = 3 * one + 2 * 8 + 2;
    group.resize(width, group.heightForWidth(width));
    group.layout()->activate();
    EXPECT_EQ(labels[0]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(labels[1]->geometry().left(), one + 8);
    EXPECT_EQ(labels[3]->geometry().topLeft(), QPoint(0, 20 + 8)) << "fourth item wraps";
    EXPECT_EQ(group.heightForWidth(width), 2 * 20 + 8);
    EXPECT_EQ(group.heightForWidth(10000), 20);
    EXPECT_EQ(group.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    LabelGroupSimple row({new Label(QStringLiteral("a")), new Label(QStringLiteral("b"))});
    showLaidOut(&row);
    const auto children = row.findChildren<Label *>();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[1]->geometry().left() - children[0]->geometry().right() - 1, 8);
}

TEST(BranchName, PlainAndLinkedForms)
{
    const Theme &t = Theme::default_();
    BranchName plain(QStringLiteral("main"));
    EXPECT_FALSE(plain.isLink());
    EXPECT_EQ(plain.foregroundColor(), t.fgColor.muted);
    EXPECT_EQ(plain.backgroundColor(), t.bgColor.accent.muted);
    EXPECT_EQ(QFontInfo(plain.monoFont()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(plain.monoFont().pixelSize(), 12);
    const QSize content = plain.content()->sizeHint();
    EXPECT_EQ(plain.sizeHint(), QSize(content.width() + 12, content.height() + 4));
    EXPECT_NE(plain.cursor().shape(), Qt::PointingHandCursor);

    int clicks = 0;
    BranchName link(QStringLiteral("feature"), [&] { ++clicks; });
    EXPECT_EQ(link.foregroundColor(), t.fgColor.link);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    link.resize(link.sizeHint());
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 1);

    auto *first = new Icon(Icon::gitBranch());
    auto *second = new Icon(Icon::tag());
    link.leadingVisual(first).leadingVisual(second);
    EXPECT_EQ(link.leadingVisualWidget(), second);
    EXPECT_EQ(second->resolvedColor(), t.fgColor.link);
    EXPECT_EQ(link.findChildren<Icon *>().size(), 1);
}
