#pragma once

// Makes HaldenKit's batched repaints (avatars and their spinners) wait for a display server that
// has not yet taken in the last batch, rather than block the GUI thread in Qt's own wait for it
// before painting. Nothing waits off X11. Main thread, once at start.
void installDisplayBacklog();
