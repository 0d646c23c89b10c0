/*
 * Checks that the policy is regular while at least one window is registered and returns to
 * accessory when the last one leaves.
 */
#include "app/services/ActivationPolicyManager.h"

#include <gtest/gtest.h>

namespace {

using Policy = ActivationPolicyManager::Policy;

TEST(ActivationPolicyManagerTest, regularWhileAnyOrdinaryWindowIsOpen)
{
    ActivationPolicyManager manager;
    QObject settings, onboarding;
    manager.registerRegularWindow(&settings);
    manager.registerRegularWindow(&onboarding);
    EXPECT_EQ(manager.policy(), Policy::regular);
    manager.unregisterRegularWindow(&settings);
    // One of the two windows is still registered, so the policy must not change yet.
    EXPECT_EQ(manager.policy(), Policy::regular);
    manager.unregisterRegularWindow(&onboarding);
    EXPECT_EQ(manager.policy(), Policy::accessory);
}

TEST(ActivationPolicyManagerTest, sameWindowTwiceIsOneEntry)
{
    ActivationPolicyManager manager;
    QObject window;
    manager.registerRegularWindow(&window);
    manager.registerRegularWindow(&window);
    manager.unregisterRegularWindow(&window);
    EXPECT_EQ(manager.regularWindowCount(), 0);
    EXPECT_EQ(manager.policy(), Policy::accessory);
    // Removing a window that is no longer registered must change nothing.
    manager.unregisterRegularWindow(&window);
    EXPECT_EQ(manager.policy(), Policy::accessory);
}

} // namespace
