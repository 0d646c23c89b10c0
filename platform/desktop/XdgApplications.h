#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One desktop entry that the desktop would show: an application or a settings panel.
struct XdgApplication
{
    // The desktop-file ID: the path below the applications folder with '/' turned into '-'
    // ("kde4/foo.desktop" → "kde4-foo.desktop").
    QString desktopFileId;
    // The file that was taken for that ID.
    QString path;
    // Name in the user's locale.
    QString name;
    // The Icon key: a theme icon name or an absolute file path.
    QString iconName;
    QString exec;
    // A panel of the desktop's settings (see isSettingsPanel).
    bool isSettingsPane = false;
};

class DesktopEntry;

// The installed applications as the XDG desktop-entry and menu rules define them.
namespace XdgApplications {
// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications (default
// /usr/local/share:/usr/share), without duplicates, in precedence order.
QStringList applicationFolders();

// The names in $XDG_CURRENT_DESKTOP (colon-separated).
QStringList currentDesktops();

// A settings panel of the desktop: Categories holds "Settings", "X-GNOME-Settings-Panel" or a
// "X-KDE-settings-…" category, or the entry has an X-GNOME-Settings-Panel key, or it is a KDE
// System Settings module (X-KDE-AliasFor=systemsettings).
bool isSettingsPanel(const DesktopEntry &entry);

// Whether the entry is shown on the current desktop: not Hidden, its OnlyShowIn/NotShowIn admit
// one of the desktops, and its TryExec (when given) is an executable file on PATH.
// NoDisplay is checked by the caller, because settings panels ignore it.
bool isShown(const DesktopEntry &entry, const QStringList &desktops);

// Every shown Type=Application entry of the folders, in folder order (then path order inside a
// folder). The first file found for an ID wins, so a user entry shadows a system one (also when
// the user entry hides it). Applications with NoDisplay=true are left out; settings panels are
// kept whatever their NoDisplay. A broken file is logged and skipped as if absent.
std::vector<XdgApplication> scan(
    const QStringList &folders, const QString &locale, const QStringList &desktops);
// scan() over applicationFolders() with the user's locale and desktops.
std::vector<XdgApplication> scan();
} // namespace XdgApplications
