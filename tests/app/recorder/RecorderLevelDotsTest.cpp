/*
 * Checks the dot row without any widget: the height formula, the cascade that shifts levels
 * through the history, and the growing and shrinking of the row. Time comes from a fake clock, so
 * the 66 ms cascade tick and the 15 ms resize step can be tested to the millisecond.
 */
#include "app/recorder/RecorderLevelDots.h"

#include "platform/core/FakeClock.h"

#include <gtest/gtest.h>

namespace {

TEST(RecorderLevelDots, HeightFollowsLevelWeightedTowardsTheCentre)
{
    struct Case
    {
        const char *name;
        int index;
        int total;
        float level;
        double height;
    };
    // The height is level * weight * 20 + 4, with the weight falling from 1 at the centre to 0.5
    // at the ends. Dot 2 of 9 is halfway out: weight 0.75, height 0.5 * 0.75 * 20 + 4 = 11.5.
    const Case cases[] = {
        {"silence", 4, 9, 0.0f, 4},
        {"full level at the centre", 4, 9, 1.0f, 24},
        {"full level at the left end", 0, 9, 1.0f, 14},
        {"full level at the right end", 8, 9, 1.0f, 14},
        {"half level a quarter in", 2, 9, 0.5f, 0.5 * 0.75 * 20 + 4},
        {"one dot counts as an end", 0, 1, 1.0f, 14},
        {"level above one is not clamped", 4, 9, 2.0f, 44},
        {"four dots, inner dot", 1, 4, 1.0f, (1 - 0.5 * (1.0 / 3.0)) * 20 + 4},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(RecorderLevelDots::dotHeight(c.index, c.total, c.level), c.height, 1e-5)
            << c.name;
    }
}

TEST(RecorderLevelDots, CascadeScrollsTheLatestLevelInFromTheRightEveryTick)
{
    FakeClockScope scope;
    // The fake clock is installed before the dots exist and outlives them.
    RecorderLevelDots dots;
    dots.setLatestAudioLevel(0.9f);
    // Nothing moves before the cascade runs.
    scope.clock.advance(500);
    EXPECT_EQ(dots.levelForDot(8), 0.0f);

    dots.startCascade();
    scope.clock.advance(65);
    EXPECT_EQ(dots.levelForDot(8), 0.0f);
    scope.clock.advance(1);
    EXPECT_EQ(dots.levelForDot(8), 0.9f);
    // Only the value at the tick counts.
    dots.setLatestAudioLevel(0.1f);
    dots.setLatestAudioLevel(0.4f);
    scope.clock.advance(66);
    EXPECT_EQ(dots.levelForDot(7), 0.9f);
    EXPECT_EQ(dots.levelForDot(8), 0.4f);
    EXPECT_EQ(dots.levelForDot(9), 0.0f) << "beyond the history";

    dots.stopCascade();
    EXPECT_FALSE(dots.isCascading());
    for (float level : dots.audioLevelHistory()) {
        EXPECT_EQ(level, 0.0f);
    }
    // A timer left running would push 0.4 back in during this second.
    scope.clock.advance(1000);
    EXPECT_EQ(dots.levelForDot(8), 0.0f);
}

TEST(RecorderLevelDots, RowGrowsToNineAndShrinksToFourAtTheRightEnd)
{
    FakeClockScope scope;
    RecorderLevelDots dots;
    const QUuid first = dots.dots().front();
    EXPECT_EQ(dots.count(), 4);

    dots.expandedChanged(true);
    scope.clock.advance(15);
    EXPECT_EQ(dots.count(), 5);
    scope.clock.advance(15 * 4);
    EXPECT_EQ(dots.count(), 9);
    EXPECT_FALSE(dots.isResizing());
    scope.clock.advance(1000);
    EXPECT_EQ(dots.count(), 9);

    // Collapsing in the middle of a grow stops adding at once and shrinks from there.
    dots.expandedChanged(false);
    // Two steps of 15 ms, so 9 becomes 7.
    scope.clock.advance(30);
    EXPECT_EQ(dots.count(), 7);
    dots.expandedChanged(true);
    scope.clock.advance(15);
    EXPECT_EQ(dots.count(), 8);
    dots.expandedChanged(false);
    // Going from 8 to 4 needs only 60 ms; the remaining time shows that the row stops at four.
    scope.clock.advance(15 * 10);
    EXPECT_EQ(dots.count(), 4);
    EXPECT_EQ(dots.dots().front(), first) << "surviving dots keep their identity";

    // Already at the target: no timer at all.
    dots.expandedChanged(false);
    EXPECT_FALSE(dots.isResizing());
}

} // namespace
