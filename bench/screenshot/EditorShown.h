#pragma once

#include <QString>

#include <vector>

class ScreenshotManager;

// From the mouse-up that ends a region selection to the annotation editor on screen with the
// captured picture in it, as an outside client sees it: a window of the program, not a
// full-screen overlay, is viewable and GetImage reads the desktop's colour cells in it.
struct EditorShown
{
    bool ok = false;
    QString failure;
    std::vector<double> shownMs;
};

namespace EditorShownProbe {
// Ours: Ctrl+Shift+2 through XTest (the caller has the global shortcut start `manager`), then a
// drag of 3600 × 2000 on a 3840 × 2160 screen (the screen less 120 and 80 on each side).
EditorShown measureOurs(ScreenshotManager &manager, int trials);
// ksnip: one instance in the background with a frozen picture while selecting, its settings in
// the session's home; `ksnip -r` starts each selection, and the same drag ends it. ksnip keeps
// its one main window and shows each capture in it.
EditorShown measureKsnip(int trials);
} // namespace EditorShownProbe
