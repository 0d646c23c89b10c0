#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <QString>
#include <QStringList>

class QMessageBox;

// Where the user learns what the desktop needs for paste, selected text, screenshots and the
// microphone. Linux has no consent panes: a dialog says what is needed, and "Open System
// Settings" opens the desktop's own settings program where one is installed.
class PermissionManager
{
public:
    enum class Requirement { Accessibility, ScreenRecording, Microphone };

    // The counterpart of Accessibility trust (never prompts): an X11 session with XTest.
    static bool isAccessibilityTrusted();
    // Linux asks no consent for the microphone: it is usable when the sound server has an input.
    static bool isMicrophoneAvailable();
    // The screen-recording counterpart: the X server lets us read the root window.
    static bool canCaptureScreen();
    static void openAccessibilitySettings();
    static void openScreenRecordingSettings();
    static void openMicrophoneSettings();
    static void requestScreenRecordingPermission();

    // The dialog's text for a requirement.
    static QString requirementText(Requirement requirement);
    // "\n\nThis session: …" with one line per facility of the requirement that does not work
    // on the backend's session; empty when they all work.
    static QString sessionState(const DesktopBackend &backend, Requirement requirement);
    // Those lines alone, "Paste: …\nSelected text: …", for a page that introduces them itself.
    static QString sessionLines(const DesktopBackend &backend, Requirement requirement);
    // The shared backend's reason for the facility; empty when it works.
    static QString facilityReason(DesktopFacility facility);
    // The desktop's settings program (e.g. gnome-control-center), with its arguments; empty
    // when none is installed.
    static QStringList systemSettingsCommand(Requirement requirement);
    // The dialog (non-modal, deleted on close); tests look at it.
    static QMessageBox *showRequirement(Requirement requirement);

    PermissionManager() = delete;
};
