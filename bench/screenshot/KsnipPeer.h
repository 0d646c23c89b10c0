#pragma once

#include <QString>

// ksnip as the editor benchmarks' peer, run inside the session's private home.
namespace KsnipPeer {
enum class MainWindow { stays, closesToTray };
// Its quiet settings, as its own settings dialog writes them: the picture frozen while
// selecting, no cursor, magnifier, rulers or info in the selection, no prompt to save, no global
// keys. The rest keep their defaults (nothing copied or saved, the capture shown in the main
// window). By default that window stays mapped while a selection is made; closed to the tray, the
// instance keeps running in the background and maps the window anew for each capture.
void writeSettings(MainWindow mainWindow = MainWindow::stays);
// The installed program, or empty.
QString program();
} // namespace KsnipPeer
