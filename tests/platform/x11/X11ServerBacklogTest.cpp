#include "platform/x11/X11ServerBacklog.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

// The application's own connection to the session's X server.
TEST(X11ServerBacklog, CatchesUpWithEachMark)
{
    const std::unique_ptr<X11ServerBacklog> backlog = X11ServerBacklog::forApplication();
    ASSERT_NE(backlog, nullptr) << "no X11 connection: run inside the private desktop session";
    EXPECT_FALSE(backlog->behind()) << "nothing marked yet";
    for (int round = 0; round < 3; ++round) {
        backlog->mark();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backlog->behind(); }, 5000)) << round;
        EXPECT_FALSE(backlog->behind()) << "stays caught up until the next mark";
    }
    // A mark over one not yet answered replaces it.
    backlog->mark();
    backlog->mark();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backlog->behind(); }, 5000));
}
