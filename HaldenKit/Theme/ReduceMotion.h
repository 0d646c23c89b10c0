#pragma once

#include <QObject>

#include <functional>

// The desktop's reduce-motion setting. HaldenKit depends on nothing but Qt, so the app installs
// a provider that reads the desktop's setting, and calls reduceMotionChanged() when it changes;
// without a provider motion is not reduced. Components read reduceMotion() when they paint and
// when they come on screen. Main thread.
namespace HUI {

using ReduceMotionProvider = std::function<bool()>;

void setReduceMotionProvider(ReduceMotionProvider provider);
bool reduceMotion();
// Tells every component that reads the setting to look again (and repaint).
void reduceMotionChanged();

// For pictures and pixel checks: while frozen, components start no animation and draw their
// first frame (the spinner's arc at the top, the pulse at rest, the sweep centred).
void setAnimationsFrozen(bool frozen);
bool animationsFrozen();

// Emits changed() on every reduceMotionChanged().
class ReduceMotionNotifier : public QObject
{
    Q_OBJECT
public:
    static ReduceMotionNotifier &shared();

signals:
    void changed();

private:
    ReduceMotionNotifier() = default;
};

} // namespace HUI
