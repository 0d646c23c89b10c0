/*
 * Turns the result of probing a Wayland session into user-facing status entries for hot keys,
 * paste, clipboard, selected text and screen capture. The entry point derives a display name and
 * an optional table row of desktop-specific advice from the probe, then builds each entry by
 * taking the first branch whose probe flag holds. Fallback branches append sentences from small
 * helpers that explain what the portal or the compositor answered. Those helpers return either an
 * empty string or a sentence with a leading space, so results can be joined without separators.
 * Nothing here asks the desktop anything or keeps state: the text reflects the probe as passed in,
 * including answers still pending.
 */
#include "platform/wayland/WaylandFacilities.h"

namespace {

// Takes only the first name of the colon-separated list, so "ubuntu:GNOME" is shown as "ubuntu"
// although placesOf() finds the GNOME row for it. The fallback is worded for the middle of a
// sentence; a text that starts with the name needs its own.
QString desktopName(const WaylandSessionProbe &probe)
{
    return probe.desktop.isEmpty() ? QStringLiteral("this desktop")
                                   : probe.desktop.section(QLatin1Char(':'), 0, 0);
}

// Where a desktop keeps what the user does by hand: its own keyboard shortcuts, the login
// screen's choice of an X11 session, and when its portal gains global shortcuts. One row per
// desktop, matched on any name of XDG_CURRENT_DESKTOP ("ubuntu:GNOME").
struct DesktopPlaces
{
    // Compared as a whole name, ignoring case, and also shown to the user as written here.
    const char *name;
    // Completes "in GNOME's ...", so it is a menu path without a closing full stop.
    const char *customShortcuts;
    // Follows "log out and", so it has to start with a lower-case verb.
    const char *xorgSession;
    // Subject of the sentence "... and later offer them."
    const char *globalShortcutsSince;
};

// The rows live as long as the program, which lets placesOf() hand out plain pointers into the
// table.
constexpr DesktopPlaces desktopPlaces[] = {
    {"GNOME", "Settings > Keyboard > View and Customize Shortcuts > Custom Shortcuts",
        "choose \"GNOME on Xorg\" under the gear button of the login screen", "GNOME 48"},
};

// Returns null for a desktop without a row, an empty name included; callers then fall back to
// general wording.
const DesktopPlaces *placesOf(const WaylandSessionProbe &probe)
{
    // The session's own order of names decides: for "ubuntu:GNOME", "ubuntu" matches no row and
    // the second name finds GNOME.
    for (const QString &name : probe.desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const DesktopPlaces &places : desktopPlaces) {
            if (name.compare(QLatin1String(places.name), Qt::CaseInsensitive) == 0) {
                return &places;
            }
        }
    }
    return nullptr;
}

// What the portal said about one interface, as a sentence.
QString portalSentence(
    const PortalInterface &portal, const QString &offered, const QString &noun, const char *name)
{
    // Each text argument serves one case: the noun goes with Missing, the interface name with
    // Refused and the offered phrase with Offered. A caller that has ruled a case out may pass an
    // empty string for it.
    switch (portal.answer) {
    case PortalInterface::Answer::Asking:
        return QStringLiteral(" The desktop portal has not answered yet.");
    case PortalInterface::Answer::NoPortal:
        return QStringLiteral(
            " No desktop portal runs: install xdg-desktop-portal and your desktop's portal "
            "backend, then log in again.");
    case PortalInterface::Answer::Missing:
        return QStringLiteral(" The desktop portal offers no %1.").arg(noun);
    case PortalInterface::Answer::Refused:
        // Both values go into one arg() call, so a percent sign followed by a digit in the
        // portal's error text is not taken for a placeholder.
        return QStringLiteral(" The desktop portal refused to tell the version of its %1 portal "
                              "(%2).")
            .arg(QLatin1String(name), portal.error);
    case PortalInterface::Answer::NotAnswering:
        return QStringLiteral(" The desktop portal does not answer; restart it or log in again.");
    case PortalInterface::Answer::Offered:
        return QStringLiteral(" The desktop portal offers %1 (version %2), which Tavrin does not "
                              "use yet.")
            .arg(offered)
            .arg(portal.version);
    }
    // Reached only by a value that no case names; the caller then appends nothing.
    return {};
}

QString compositorSentence(
    const WaylandSessionProbe &probe, const char *global, const QString &offered)
{
    // Until the globals are listed, their absence proves nothing. Without a failure the answer is
    // still pending and nothing is said; with one, the failure is reported instead.
    if (!probe.globalsListed) {
        return probe.globals.failure.isEmpty()
            ? QString()
            : QStringLiteral(" The compositor could not be asked: %1.").arg(probe.globals.failure);
    }
    return probe.globals.has(global)
        ? QStringLiteral(" The compositor offers %1, which Tavrin does not use yet.").arg(offered)
        : QString();
}

// The desktop's global shortcuts, once Tavrin asked for them; the portal's version answer
// before.
QString shortcutsSentence(const WaylandSessionProbe &probe, const QString &desktop)
{
    using State = GlobalShortcutsPortal::State;
    // The outcome of the attempt to bind outranks the version probe, as it is the more specific
    // answer. States that carry no error leave the switch and let the version answer speak.
    switch (probe.shortcutsSession) {
    case State::Idle:
    case State::Binding:
    case State::Bound:
        break;
    case State::NoPortal:
        // Borrows the shared wording by building an answer by hand; the NoPortal case reads none
        // of the other arguments, so they stay empty.
        return portalSentence(
            PortalInterface {PortalInterface::Answer::NoPortal, 0, {}}, {}, {}, "");
    case State::Missing:
        // The bus's words help no user here; the log keeps them.
        return QStringLiteral(" The desktop portal offers no global shortcuts.");
    case State::Refused:
        // The sentence opens with the name, so an unnamed desktop needs a capitalised form here
        // instead of the "this desktop" that the name helper supplies.
        return QStringLiteral(" %1 refused Tavrin's global shortcuts (%2): allow them in its "
                              "settings, then start Tavrin again.")
            .arg(probe.desktop.isEmpty() ? QStringLiteral("The desktop") : desktop,
                probe.shortcutsFailure);
    case State::NotAnswering:
        return QStringLiteral(" The desktop portal did not answer Tavrin's global shortcuts (%1); "
                              "restart it or log in again.")
            .arg(probe.shortcutsFailure);
    }
    // Offered is handled here because the shared sentence would claim that Tavrin does not use the
    // interface yet, which is untrue for global shortcuts. Idle means that no binding was tried;
    // otherwise one is still under way.
    if (probe.globalShortcuts.answer == PortalInterface::Answer::Offered) {
        return probe.shortcutsSession == State::Idle
            ? QStringLiteral(" The desktop portal offers global shortcuts (version %1); no hot "
                             "key was bound through them yet.")
                  .arg(probe.globalShortcuts.version)
            : QStringLiteral(" The desktop portal offers global shortcuts (version %1) and has "
                             "not bound them yet.")
                  .arg(probe.globalShortcuts.version);
    }
    // Offered has already returned above, so only the other answers get this far.
    return portalSentence(probe.globalShortcuts, QStringLiteral("global shortcuts"),
        QStringLiteral("global shortcuts"), "GlobalShortcuts");
}

FacilityStatus hotKeyStatus(
    const WaylandSessionProbe &probe, const QString &desktop, const DesktopPlaces *places)
{
    // Only a bound portal session counts as working. Hot keys through XWayland still give a false
    // status below, because they depend on which window has the focus.
    if (probe.shortcutsSession == GlobalShortcutsPortal::State::Bound) {
        return {DesktopFacility::HotKeys, true,
            QStringLiteral("Tavrin's hot keys are bound through the global shortcuts of %1, "
                           "whose keyboard settings show them and can change them.")
                .arg(desktop)};
    }
    QString text = probe.xwayland
        ? QStringLiteral("Hot keys reach Tavrin only while a window of an X11 program "
                         "(XWayland) has the focus.")
        : QStringLiteral("Tavrin cannot listen for hot keys on %1.").arg(desktop);
    text += shortcutsSentence(probe, desktop);
    // Either source can show that the interface is absent: the attempt to bind, or the version
    // probe when no attempt was made. On GNOME the text then runs "The desktop portal offers no
    // global shortcuts. GNOME 48 and later offer them."
    const bool missing = probe.shortcutsSession == GlobalShortcutsPortal::State::Missing
        || probe.globalShortcuts.answer == PortalInterface::Answer::Missing;
    if (places && missing) {
        text += QStringLiteral(" %1 and later offer them.")
                    .arg(QLatin1String(places->globalShortcutsSince));
    }
    // Uses the row's name, not the display name, so a session called "ubuntu:GNOME" is told about
    // GNOME's settings, which is where the menu path applies.
    text += places
        ? QStringLiteral(" To use them everywhere, bind the commands shown in Settings > Hotkeys "
                         "(tavrin --toggle-recording for dictation) in %1's %2.")
              .arg(QLatin1String(places->name), QLatin1String(places->customShortcuts))
        : QStringLiteral(" To use them everywhere, bind the commands shown in Settings > "
                         "Hotkeys in the keyboard settings of %1.")
              .arg(desktop);
    return {DesktopFacility::HotKeys, false, text};
}

} // namespace

namespace WaylandFacilities {

// Adds exactly one entry per facility, in a fixed order, whatever the probe holds. Within a
// facility the order of the branches is the order of preference, so moving one changes what the
// user is told when several flags are set.
std::vector<FacilityStatus> describe(const WaylandSessionProbe &probe)
{
    const QString desktop = desktopName(probe);
    const DesktopPlaces *places = placesOf(probe);
    std::vector<FacilityStatus> list;

    list.push_back(hotKeyStatus(probe, desktop, places));

    // The virtual keyboard is named first, so when both keyboards are ready the entry mentions the
    // compositor's and not the portal's.
    if (probe.typing) {
        list.push_back({DesktopFacility::Paste, true,
            QStringLiteral("Tavrin types Ctrl+V into the focused program through the "
                           "compositor's virtual keyboard.")});
    } else if (probe.remoteTyping) {
        list.push_back({DesktopFacility::Paste, true,
            QStringLiteral("Tavrin types Ctrl+V into the focused program through the desktop "
                           "portal's remote-desktop keyboard.")});
    } else {
        QString paste = QStringLiteral("Tavrin cannot type into other programs on %1: dictated "
                                       "text stays on the clipboard. Press Ctrl+V to paste it.")
                            .arg(desktop);
        // Once the keyboard was asked for, the version answer no longer fits, since its text says
        // that Tavrin does not use the interface. An empty failure means that the request is still
        // open.
        if (probe.remoteTypingAsked) {
            paste += probe.remoteTypingFailure.isEmpty()
                ? QStringLiteral(" Tavrin has asked %1 for a remote-desktop keyboard: allow it "
                                 "if the desktop asks you.")
                      .arg(desktop)
                : QStringLiteral(" The desktop portal's remote-desktop keyboard could not be "
                                 "used: %1. Quit and start Tavrin again to ask once more.")
                      .arg(probe.remoteTypingFailure);
        } else {
            paste
                += portalSentence(probe.remoteDesktop, QStringLiteral("a remote-desktop keyboard"),
                    QStringLiteral("remote-desktop keyboard"), "RemoteDesktop");
        }
        if (!probe.globalsListed) {
            // The globals are not listed in this branch, so the helper can only report a failure
            // or stay silent and never reads the empty phrase.
            paste += compositorSentence(probe, virtualKeyboard, QString());
        } else if (probe.globals.has(virtualKeyboard) && !probe.typingFailure.isEmpty()) {
            // Said only when the compositor has the global and using it failed; a compositor
            // without it gets no extra sentence.
            paste += QStringLiteral(" The compositor's virtual keyboard could not be used: %1.")
                         .arg(probe.typingFailure);
        }
        list.push_back({DesktopFacility::Paste, false, paste});
    }

    // Clipboard control is preferred, but XWayland alone also counts as working. Only with neither
    // does the entry turn false.
    if (probe.clipboardControl) {
        list.push_back({DesktopFacility::Clipboard, true,
            QStringLiteral("Tavrin sets and restores the clipboard through the compositor's "
                           "clipboard control.")});
    } else if (probe.xwayland) {
        list.push_back({DesktopFacility::Clipboard, true,
            QStringLiteral("Tavrin sets and restores the clipboard through its own X11 "
                           "(XWayland) windows.")});
    } else {
        list.push_back({DesktopFacility::Clipboard, false,
            QStringLiteral("Without XWayland, Tavrin sets the clipboard only while one of its "
                           "windows has the focus.")
                + compositorSentence(probe, dataControl, QStringLiteral("clipboard control"))});
    }

    // A flag separate from the clipboard's, so the clipboard can be reported as working while
    // reading selections is not.
    if (probe.primaryControl) {
        // Works, with a word on what it cannot tell: PRIMARY stays after the text is deselected.
        list.push_back({DesktopFacility::Selection, true,
            QStringLiteral("Tavrin reads text you select in other programs through the "
                           "compositor's primary selection when you selected it since the "
                           "omnibar last opened; otherwise the omnibar asks for the text.")});
    } else {
        // With a table row the second placeholder becomes "; to get one, log out and choose ...";
        // without one it is empty and the sentence ends at "session".
        list.push_back({DesktopFacility::Selection, false,
            QStringLiteral("Tavrin cannot read the selected text of other programs on %1 yet: AI "
                           "shortcuts on selected text need an X11 (Xorg) session%2.")
                    .arg(desktop,
                        places ? QStringLiteral("; to get one, log out and ")
                                + QLatin1String(places->xorgSession)
                               : QString())
                + compositorSentence(probe, dataControl, QStringLiteral("the primary selection"))});
    }

    // A failed portal screenshot has to be tested before the plain portal flag, or a refusal would
    // be reported as working. KWin's failure comes after both: if KWin refused but the portal
    // serves without a failure, the entry is true and KWin's refusal goes unmentioned.
    if (probe.capturing) {
        list.push_back({DesktopFacility::Capture, true,
            QStringLiteral("Tavrin copies the screens through the compositor's screen "
                           "copying.")});
    } else if (probe.kwinScreenShot) {
        list.push_back({DesktopFacility::Capture, true,
            QStringLiteral("Tavrin takes screenshots through KWin's screenshot service.")});
    } else if (probe.portalScreenShot && !probe.portalScreenShotFailure.isEmpty()) {
        list.push_back({DesktopFacility::Capture, false,
            QStringLiteral("Screen capture needs the desktop's permission: %1.")
                .arg(probe.portalScreenShotFailure)});
    } else if (probe.portalScreenShot) {
        list.push_back({DesktopFacility::Capture, true,
            QStringLiteral("Tavrin takes screenshots through the desktop portal; the desktop may "
                           "ask you once whether to allow it.")});
    } else if (!probe.kwinScreenShotFailure.isEmpty()) {
        list.push_back({DesktopFacility::Capture, false,
            QStringLiteral("Screen capture needs the desktop's permission: %1. Install Tavrin from "
                           "its package, whose desktop entry asks KWin for it, and start it "
                           "again.")
                .arg(probe.kwinScreenShotFailure)});
    } else {
        // Last resort, when no capture route is ready and neither KWin nor a usable portal route
        // gave a reason. It joins the advice to log out, the portal's answer and the compositor's.
        // The helper at the end runs only if the globals are unlisted or lack screen copying, so
        // its empty phrase is never shown.
        list.push_back({DesktopFacility::Capture, false,
            QStringLiteral("Screen capture needs the desktop's permission, which Tavrin cannot ask "
                           "for on %1 yet. For screenshots, log out and %2.")
                    .arg(desktop,
                        places ? QLatin1String(places->xorgSession)
                               : QLatin1String("choose an X11 (Xorg) session"))
                + portalSentence(probe.screenshot, QStringLiteral("screenshots"),
                    QStringLiteral("screenshots"), "Screenshot")
                + (probe.globalsListed && probe.globals.has(screencopy)
                        ? QStringLiteral(" The compositor's screen copying could not be used: "
                                         "%1.")
                              .arg(probe.capturingFailure)
                        : compositorSentence(probe, screencopy, QString()))});
    }
    return list;
}

} // namespace WaylandFacilities
