#pragma once

#include "platform/desktop/ClipboardControl.h"

#include <QString>

class QMimeData;

// What the user copies from Tavrin, put where other programs paste from: through the desktop
// backend's clipboard control where it has one, else through QClipboard. On Wayland an X11
// selection of our XWayland windows reaches Wayland clients only as the compositor sees fit
// (sway passed on none of a copy made as the window closed).
namespace SessionClipboard {
// Takes the data over and replaces the whole clipboard with it; plain text is offered under
// every text type readers ask for.
void setMimeData(QMimeData *data, ClipboardControl *control);
// Through the shared backend's control.
void setMimeData(QMimeData *data);
void setText(const QString &text);
} // namespace SessionClipboard
