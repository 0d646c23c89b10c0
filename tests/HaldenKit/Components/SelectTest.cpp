#include "OverlayFixture.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectMenu.h"

#include <gtest/gtest.h>

using namespace HUI;

namespace {

Select *colours(Binding<QString> choice, std::optional<QString> placeholder = std::nullopt)
{
    auto *select = new Select(choice, std::move(placeholder));
    select->addOption(QStringLiteral("Red"), QStringLiteral("red"))
        .addOption(QStringLiteral("Green"), QStringLiteral("green"))
        .addOption(QStringLiteral("Blue"), QStringLiteral("blue"));
    return select;
}

} // namespace

TEST(Select, TheLabelFollowsTheBoundValue)
{
    struct Case
    {
        const char *name;
        QString value;
        std::optional<QString> placeholder;
        QString shown;
    };
    const Case cases[] = {
        {"a known value shows its label before any opening", QStringLiteral("green"), std::nullopt,
            QStringLiteral("Green")},
        {"an unknown value shows itself", QStringLiteral("teal"), std::nullopt,
            QStringLiteral("teal")},
        {"nothing chosen shows the placeholder", QString(), QStringLiteral("Pick one"),
            QStringLiteral("Pick one")},
        {"nothing chosen and no placeholder shows nothing", QString(), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        Binding<QString> choice(c.value);
        std::unique_ptr<Select> select(colours(choice, c.placeholder));
        EXPECT_EQ(select->displayText(), c.shown) << c.name;
    }
    Binding<QString> choice(QStringLiteral("red"));
    std::unique_ptr<Select> select(colours(choice));
    choice.set(QStringLiteral("blue"));
    EXPECT_EQ(select->displayText(), QStringLiteral("Blue"))
        << "derived again on an outside change";
}

TEST(Select, AChoiceWritesTheValueAndClosesWithTheFocusBackOnTheTrigger)
{
    OverlayWindow w;
    Binding<QString> choice(QStringLiteral("red"));
    int writes = 0;
    choice.observe(&w.window, [&] { ++writes; });
    auto *select = colours(choice);
    w.pageLayout->insertWidget(0, select);
    QCoreApplication::processEvents();
    select->trigger()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select->trigger(), Qt::Key_Space);
    ASSERT_TRUE(select->isOpen());
    HUI::Overlay *overlay = select->anchored()->overlay();
    EXPECT_TRUE(overlay->hasMenuLook());
    EXPECT_EQ(overlay->placement().frame.width(), select->trigger()->width())
        << "as wide as the trigger";
    const QRect trigger(select->trigger()->mapTo(w.view, QPoint()), select->trigger()->size());
    EXPECT_EQ(overlay->placement().frame.top(), trigger.bottom() + 1 + 4);
    const QWidgetList rows = select->menuContent()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), rows[0]) << "a keyboard opening focuses the first row";
    QTest::keyClick(rows[0], Qt::Key_Down);
    QTest::keyClick(rows[1], Qt::Key_Return);
    EXPECT_EQ(choice.get(), QStringLiteral("green"));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(select->isOpen());
    nextTurn();
    EXPECT_EQ(QApplication::focusWidget(), select->trigger());

    QTest::keyClick(select->trigger(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(select->isOpen()) << "Tab closes";
    EXPECT_EQ(writes, 1);
}

TEST(Select, NearTheBottomTheMenuFlipsUpAndALongOneScrolls)
{
    OverlayWindow w;
    Binding<QString> choice;
    auto *select = new Select(choice, QStringLiteral("Pick"));
    std::vector<SelectOption> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back({QStringLiteral("Option %1").arg(i), QString::number(i), {}});
    }
    select->setOptions(many);
    w.pageLayout->addWidget(select);
    QCoreApplication::processEvents();
    select->setOpen(true);
    const Placement placed = select->anchored()->overlay()->placement();
    EXPECT_EQ(placed.side, AnchoredOverlaySide::outsideTop);
    EXPECT_GE(placed.frame.top(), 0);
    EXPECT_LT(placed.frame.height(), 40 * 32) << "capped: the rest scrolls";

    // End reaches the last option, and the capped panel scrolls it into view.
    select->setOpen(false);
    select->trigger()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select->trigger(), Qt::Key_Down);
    const QWidgetList rows = select->menuContent()->rows();
    ASSERT_EQ(QApplication::focusWidget(), rows.first());
    QTest::keyClick(rows.first(), Qt::Key_End);
    ASSERT_EQ(QApplication::focusWidget(), rows.last());
    QWidget *panel = select->anchored()->overlay()->panel();
    const QRect last(rows.last()->mapTo(panel, QPoint()), rows.last()->size());
    EXPECT_TRUE(panel->rect().contains(last)) << "the last option lies outside the panel";
}
