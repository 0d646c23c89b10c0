#pragma once

#include <QString>

// ksnip as the editor benchmarks' peer, run inside the session's private home.
namespace KsnipPeer {
// Its quiet settings, as its own settings dialog writes them: the picture frozen while
// selecting, no cursor, magnifier, rulers or info in the selection, no prompt to save, no global
// keys. The rest keep their defaults (nothing copied or saved, the capture shown in the main
// window, which hides while capturing).
void writeSettings();
// The installed program, or empty.
QString program();
} // namespace KsnipPeer
