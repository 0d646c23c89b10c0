#pragma once

#include <QRect>
#include <QString>

#include <vector>

class ScreenshotManager;

// Time from the trigger to a full-screen capture overlay on every screen, as an outside client
// sees it: a new window covering the screens is viewable (mapped), and its picture is on screen
// (drawn).
struct OverlayLatency
{
    bool ok = false;
    QString failure;
    std::vector<double> mappedMs;
    std::vector<double> drawnMs;
};

namespace OverlayLatencyProbe {
// Ours: Ctrl+Shift+2 pressed through xdotool reaches the manager through the global shortcut
// service, as in the shell (the caller has the shortcut start `manager`).
OverlayLatency measureOurs(ScreenshotManager &manager, int trials);
// flameshot's daemon is started first; the trigger is `flameshot gui`.
OverlayLatency measureFlameshot(int trials);
} // namespace OverlayLatencyProbe
