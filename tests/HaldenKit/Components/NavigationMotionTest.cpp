#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Details.h"
#include "HaldenKit/Components/DetailsContent.h"
#include "HaldenKit/Components/DetailsSummary.h"
#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/UnderlineNav.h"
#include "HaldenKit/Components/UnderlineNavItem.h"
#include "HaldenKit/Components/UnderlineNavLoadingCounter.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace HUI;

namespace {

bool running(const QVariantAnimation *animation)
{
    return animation->state() == QAbstractAnimation::Running;
}

// Something that unfolds: opened by toggle(), drawn at progress() (0 folded … 1 open), moved
// by the animations in animations().
struct Folding
{
    std::unique_ptr<QWidget> window;
    std::function<void()> toggle;
    std::function<double()> progress;
    std::function<QList<QVariantAnimation *>()> animations;
};

Folding detailsChevron()
{
    Folding f;
    f.window = std::make_unique<QWidget>();
    auto *details = new Details;
    auto *summary = new DetailsSummary(QStringLiteral("Advanced"));
    auto *content = new DetailsContent(new QLabel(QStringLiteral("Body")));
    details->addWidget(summary).addWidget(content);
    (new QVBoxLayout(f.window.get()))->addWidget(details);
    f.toggle = [details] { details->toggleOpen(); };
    f.progress = [summary] { return summary->chevronAngle() / 90; };
    f.animations = [summary, content] {
        return QList<QVariantAnimation *> {
            summary->chevronAnimation(), content->animator()->animation()};
    };
    return f;
}

Folding navListSubNav()
{
    Folding f;
    f.window = std::make_unique<QWidget>();
    auto *list = new NavList;
    auto *row = new NavListItem(QStringLiteral("Projects"));
    auto *sub = new NavListSubNav;
    sub->addItem(new NavListItem(QStringLiteral("Tavrin"), 1));
    row->subNav(sub);
    list->addItem(row);
    (new QVBoxLayout(f.window.get()))->addWidget(list);
    f.toggle = [row] { row->setExpanded(!row->isExpanded()); };
    f.progress = [row] { return row->expansion()->progress(); };
    f.animations = [row] { return QList<QVariantAnimation *> {row->expansion()->animation()}; };
    return f;
}

struct FoldingCase
{
    const char *name;
    Folding (*make)();
};

class ReducedMotionFolding : public ::testing::TestWithParam<FoldingCase>
{
};

// With motion reduced a fold lands at once; switched on half-way, the rest is skipped; and
// with motion back it turns again.
TEST_P(ReducedMotionFolding, LandsAtOnceAndCutsARunningTurnShort)
{
    ReducedMotion motion(true);
    Folding f = GetParam().make();
    showLaidOut(f.window.get(), {300, 200});

    f.toggle();
    EXPECT_EQ(f.progress(), 1);
    for (QVariantAnimation *a : f.animations()) {
        EXPECT_FALSE(running(a));
    }
    f.toggle();
    EXPECT_EQ(f.progress(), 0);

    motion.set(false);
    f.toggle();
    for (QVariantAnimation *a : f.animations()) {
        ASSERT_TRUE(running(a));
        a->setCurrentTime(a->duration() / 2);
    }
    EXPECT_GT(f.progress(), 0);
    EXPECT_LT(f.progress(), 1);
    motion.set(true);
    EXPECT_EQ(f.progress(), 1);
    for (QVariantAnimation *a : f.animations()) {
        EXPECT_FALSE(running(a));
    }
}

INSTANTIATE_TEST_SUITE_P(Navigation, ReducedMotionFolding,
    ::testing::Values(FoldingCase {"DetailsChevron", &detailsChevron},
        FoldingCase {"NavListSubNav", &navListSubNav}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UnderlineNavLoadingCounter, HoldsStillWhileMotionIsReduced)
{
    ReducedMotion motion(true);
    auto *nav = new UnderlineNav(QStringLiteral("Repository"));
    auto *item = new UnderlineNavItem(QStringLiteral("Issues"));
    item->counter(12);
    nav->addWidget(item);
    nav->loadingCounters(true);
    QWidget window;
    (new QVBoxLayout(&window))->addWidget(nav);
    showLaidOut(&window, {400, 60});
    UnderlineNavLoadingCounter *pill = item->loadingCounter();
    ASSERT_NE(pill, nullptr);
    EXPECT_FALSE(running(pill->pulse())) << "shown with motion reduced, it starts no pulse";
    EXPECT_EQ(pill->pulseOpacity(), 1);

    pill->hide();
    motion.set(false);
    pill->show();
    ASSERT_TRUE(running(pill->pulse()));
    pill->pulse()->setCurrentTime(1000);
    EXPECT_NEAR(pill->pulseOpacity(), 0.2, 1e-6);
    // Reduced while pulsing: at rest at once, and on from the same point when motion is back.
    motion.set(true);
    EXPECT_EQ(pill->pulseOpacity(), 1);
    EXPECT_FALSE(running(pill->pulse()));
    motion.set(false);
    EXPECT_TRUE(running(pill->pulse()));
    EXPECT_NEAR(pill->pulseOpacity(), 0.2, 0.05);
}

} // namespace
