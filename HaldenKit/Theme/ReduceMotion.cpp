/*
 * Keeps the provider, the freeze flag and the notifier as single instances for the whole process;
 * installing a provider announces a change at once.
 */
#include "HaldenKit/Theme/ReduceMotion.h"

namespace {

HUI::ReduceMotionProvider &provider()
{
    static HUI::ReduceMotionProvider instance;
    return instance;
}

bool frozen = false;

} // namespace

namespace HUI {

void setReduceMotionProvider(ReduceMotionProvider newProvider)
{
    provider() = std::move(newProvider);
    reduceMotionChanged();
}

bool reduceMotion()
{
    // An empty std::function would throw if called, so it is tested first.
    return provider() && provider()();
}

void reduceMotionChanged()
{
    emit ReduceMotionNotifier::shared().changed();
}

void setAnimationsFrozen(bool value)
{
    frozen = value;
}

bool animationsFrozen()
{
    return frozen;
}

ReduceMotionNotifier &ReduceMotionNotifier::shared()
{
    static ReduceMotionNotifier instance;
    return instance;
}

} // namespace HUI
