#pragma once

class AppearancePortal;

// Makes HaldenKit's components follow the desktop's reduce-motion setting as the portal reports
// it: read at every evaluation, and a repaint of every component that reads it on each change.
// Main thread; the portal must outlive the components.
void installReduceMotionSetting(AppearancePortal &portal);
