/*
 * Sets up and finds the ksnip program for the benchmarks. The settings are a complete ksnip.conf
 * written from scratch under the home directory, and the program is looked up on the executable
 * path. The home directory must already be the private one when the settings are written, since
 * the old file there is replaced.
 */
#include "KsnipPeer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

void KsnipPeer::writeSettings(MainWindow mainWindow)
{
    // Groups and keys as ksnip wrote them itself when these were changed in its settings dialog.
    const QString dir = QDir::homePath() + QStringLiteral("/.config/ksnip");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/ksnip.conf"));
    // Truncating drops keys from an earlier call with the other window mode. If the file can't be
    // opened, nothing is reported to the caller.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    file.write("[Application]\n"
               "PromptSaveBeforeExit=false\n"
               "ShowSnippingAreaInfoText=false\n");
    // These keys still belong to [Application], so they must be written before the next group
    // header.
    if (mainWindow == MainWindow::closesToTray) {
        file.write("UseTrayIcon=true\n"
                   "CloseToTray=true\n");
    }
    file.write("\n[HotKeys]\n"
               "GlobalHotKeysEnabled=false\n"
               "\n[ImageGrabber]\n"
               "CaptureCursor=false\n"
               "FreezeImageWhileSnippingEnabled=true\n"
               "SnippingAreaMagnifyingGlassEnabled=false\n"
               "SnippingAreaPositionAndSizeInfoEnabled=false\n"
               "SnippingAreaRulersEnabled=false\n");
}

QString KsnipPeer::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("ksnip"));
}
