#pragma once

#include <QIcon>

// The tray icon's two images, drawn in code: a waveform while paste into other applications
// works, a warning triangle while it does not.
namespace StatusIcons {
QIcon waveform(bool darkPanel);
QIcon warningTriangle(bool darkPanel);
} // namespace StatusIcons
