#pragma once

#include "platform/desktop/DesktopBackend.h"
#include "platform/wayland/DesktopPortalProbe.h"
#include "platform/wayland/GlobalShortcutsPortal.h"
#include "platform/wayland/WaylandRegistryProbe.h"

// What a Wayland session was found to offer.
struct WaylandSessionProbe
{
    // XDG_CURRENT_DESKTOP ("sway", "KDE", "GNOME"…), empty when unset.
    QString desktop;
    // An X11 connection to XWayland works (DISPLAY).
    bool xwayland = false;
    bool globalsListed = false;
    WaylandGlobals globals;
    PortalInterface globalShortcuts;
    PortalInterface remoteDesktop;
    PortalInterface screenshot;
    // How the global shortcuts session went; Idle until the first hot key is asked for.
    GlobalShortcutsPortal::State shortcutsSession = GlobalShortcutsPortal::State::Idle;
    QString shortcutsFailure;
    // The virtual keyboard is bound and types the paste keys; else why not.
    bool typing = false;
    QString typingFailure;
    // The desktop portal's remote-desktop keyboard types the paste keys; else whether it was
    // asked for, and why it does not type (empty while the desktop has not answered).
    bool remoteTyping = false;
    bool remoteTypingAsked = false;
    QString remoteTypingFailure;
    // Data-control sets and reads the clipboard (and PRIMARY, with version 2).
    bool clipboardControl = false;
    bool primaryControl = false;
    // Screencopy copies the outputs; else why not.
    bool capturing = false;
    QString capturingFailure;
    // KWin's screenshot service lets Tavrin capture; else why not, empty where no KWin answers.
    bool kwinScreenShot = false;
    QString kwinScreenShotFailure;
    // The desktop portal's screenshots are used; else empty. Why the last of them failed.
    bool portalScreenShot = false;
    QString portalScreenShotFailure;
};

namespace WaylandFacilities {

inline constexpr const char dataControl[] = "zwlr_data_control_manager_v1";
inline constexpr const char virtualKeyboard[] = "zwp_virtual_keyboard_manager_v1";
inline constexpr const char screencopy[] = "zwlr_screencopy_manager_v1";

// One status per facility, in words the user can act on. Only what Tavrin does now counts as
// working; what the desktop offers beyond that is named so the user knows where things stand.
std::vector<FacilityStatus> describe(const WaylandSessionProbe &probe);

} // namespace WaylandFacilities
