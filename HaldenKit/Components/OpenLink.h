#pragma once

#include <QUrl>

namespace HUI {

// Opens url in the desktop's handler when its scheme is http, https or mailto; anything else
// (file, javascript, a custom scheme that would start a program) is logged and refused.
// Links never call this by themselves: an action decides. Returns whether it was passed on.
bool openLink(const QUrl &url);

} // namespace HUI
