#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

QWidget *box40x20()
{
    auto *widget = new QWidget;
    widget->setFixedSize(40, 20);
    return widget;
}

} // namespace

TEST(Stack, PlacesTwoChildrenInA200By300Stack)
{
    struct Case
    {
        const char *name;
        std::function<void(HUI::Stack &)> configure;
        QRect first, second;
    };
    const Case cases[] = {
        {"defaults: vertical, leading, gap 16", [](HUI::Stack &) {}, {0, 0, 40, 20},
            {0, 36, 40, 20}},
        {"gap normal as default", [](HUI::Stack &s) { s.gap(HUI::StackGap::normal); },
            {0, 0, 40, 20}, {0, 36, 40, 20}},
        {"gap none", [](HUI::Stack &s) { s.gap(HUI::StackGap::none); }, {0, 0, 40, 20},
            {0, 20, 40, 20}},
        {"gap condensed", [](HUI::Stack &s) { s.gap(HUI::StackGap::condensed); }, {0, 0, 40, 20},
            {0, 28, 40, 20}},
        {"gap spacious", [](HUI::Stack &s) { s.gap(HUI::StackGap::spacious); }, {0, 0, 40, 20},
            {0, 44, 40, 20}},
        {"stretch widens nothing", [](HUI::Stack &s) { s.align(HUI::StackAlign::stretch); },
            {0, 0, 40, 20}, {0, 36, 40, 20}},
        {"align center", [](HUI::Stack &s) { s.align(HUI::StackAlign::center); }, {80, 0, 40, 20},
            {80, 36, 40, 20}},
        {"align end", [](HUI::Stack &s) { s.align(HUI::StackAlign::end); }, {160, 0, 40, 20},
            {160, 36, 40, 20}},
        {"baseline is leading when vertical",
            [](HUI::Stack &s) { s.align(HUI::StackAlign::baseline); }, {0, 0, 40, 20},
            {0, 36, 40, 20}},
        // Spacers are children: the gap lies beside them too.
        {"justify center", [](HUI::Stack &s) { s.justify(HUI::StackJustify::center); },
            {0, 122, 40, 20}, {0, 158, 40, 20}},
        {"space evenly as center", [](HUI::Stack &s) { s.justify(HUI::StackJustify::spaceEvenly); },
            {0, 122, 40, 20}, {0, 158, 40, 20}},
        {"justify end", [](HUI::Stack &s) { s.justify(HUI::StackJustify::end); }, {0, 244, 40, 20},
            {0, 280, 40, 20}},
        {"space between as start",
            [](HUI::Stack &s) { s.justify(HUI::StackJustify::spaceBetween); }, {0, 0, 40, 20},
            {0, 36, 40, 20}},
        {"padding spacious", [](HUI::Stack &s) { s.padding(HUI::StackPadding::spacious); },
            {24, 24, 40, 20}, {24, 60, 40, 20}},
        {"order of modifiers does not matter",
            [](HUI::Stack &s) {
                s.padding(HUI::StackPadding::condensed)
                    .align(HUI::StackAlign::end)
                    .gap(HUI::StackGap::none);
            },
            {152, 8, 40, 20}, {152, 28, 40, 20}},
        {"horizontal", [](HUI::Stack &s) { s.direction(HUI::StackDirection::horizontal); },
            {0, 0, 40, 20}, {56, 0, 40, 20}},
        {"horizontal centred",
            [](HUI::Stack &s) {
                s.direction(HUI::StackDirection::horizontal).align(HUI::StackAlign::center);
            },
            {0, 140, 40, 20}, {56, 140, 40, 20}},
        {"horizontal end, justified to the end",
            [](HUI::Stack &s) {
                s.direction(HUI::StackDirection::horizontal)
                    .align(HUI::StackAlign::end)
                    .justify(HUI::StackJustify::end);
            },
            {104, 280, 40, 20}, {160, 280, 40, 20}},
    };
    for (const Case &c : cases) {
        HUI::Stack stack;
        QWidget *first = box40x20();
        QWidget *second = box40x20();
        stack.addWidget(first).addWidget(second);
        c.configure(stack);
        showLaidOut(&stack, {200, 300});
        EXPECT_EQ(first->geometry(), c.first) << c.name;
        EXPECT_EQ(second->geometry(), c.second) << c.name;
    }
}

TEST(Stack, ChildrenThatGrowAcrossTakeTheRoomOthersKeepTheirOwnWidth)
{
    HUI::Stack stack;
    auto *divider = new HUI::Divider;
    auto *wide
        = new HUI::Text(QStringLiteral("One line far wider than the two hundred pixels it gets"));
    auto *wrapping
        = new HUI::Text(QStringLiteral("A long explanation that wraps inside the stack"));
    wrapping->multiline();
    auto *grown = new HUI::StackItem(box40x20());
    grown->grow();
    stack.addWidget(divider).addWidget(wide).addWidget(wrapping).addWidget(grown);
    stack.padding(HUI::StackPadding::normal);
    showLaidOut(&stack, {200, 300});
    EXPECT_EQ(divider->geometry(), QRect(16, 16, 168, 1));
    EXPECT_EQ(wide->width(), 168) << "cut to the room, never wider";
    EXPECT_EQ(wrapping->width(), 168);
    EXPECT_GT(wrapping->lineCount(wrapping->width()), 1);
    EXPECT_EQ(grown->width(), 168);
    EXPECT_EQ(grown->geometry().bottom(), 300 - 16 - 1) << "the grown item takes the free height";
    EXPECT_LE((grown->content()->geometry().center() - grown->rect().center()).manhattanLength(), 2)
        << "centred in the item";

    grown->grow(false);
    showLaidOut(&stack, {200, 300});
    EXPECT_EQ(grown->size(), QSize(40, 20));
}

TEST(Stack, BaselineAlignsTheFirstBaselinesOfAHorizontalStack)
{
    HUI::Stack stack;
    auto *large = new HUI::Text(QStringLiteral("Title"));
    large->size(HUI::TextSize::titleLarge);
    auto *small = new HUI::Text(QStringLiteral("caption"));
    small->size(HUI::TextSize::caption);
    auto *plain = box40x20();
    stack.direction(HUI::StackDirection::horizontal).align(HUI::StackAlign::baseline);
    stack.addWidget(large).addWidget(small).addWidget(plain);
    showLaidOut(&stack);
    const auto baseline
        = [](HUI::Text *text) { return text->y() + QFontMetricsF(text->resolvedFont()).ascent(); };
    EXPECT_NEAR(baseline(large), baseline(small), 1.0);
    EXPECT_NEAR(plain->geometry().bottom() + 1, baseline(large), 1.0)
        << "a widget without text sits on its bottom";
}

TEST(Stack, SizeHintCoversChildrenGapsAndPadding)
{
    HUI::Stack stack;
    stack.addWidget(box40x20()).addWidget(box40x20()).padding(HUI::StackPadding::condensed);
    EXPECT_EQ(stack.sizeHint(), QSize(40 + 16, 20 + 16 + 20 + 16));
    stack.direction(HUI::StackDirection::horizontal);
    EXPECT_EQ(stack.sizeHint(), QSize(40 + 16 + 40 + 16, 20 + 16));
}
