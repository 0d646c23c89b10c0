/*
 * Answers whether paste, screen capture and the microphone work in this session, and explains in a
 * dialog what is missing. The checks ask the desktop backend or the sound server on each call, and
 * nothing is cached here. The three open methods go through one helper that shows the dialog and
 * logs it. The dialog's text joins a fixed explanation with the backend's own reasons, and its
 * settings button appears only when a known settings program is found.
 */
#include "app/services/PermissionManager.h"

#include "platform/audio/PulseSourceInfo.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopBackend.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace {

// One row of the table below. The panel array is indexed by the numeric value of Requirement, so
// its order has to follow that enum's.
struct SettingsProgram
{
    const char *program;
    // Panel argument per requirement (accessibility, screen recording, microphone); empty: none.
    std::array<const char *, 3> panel;
};

// The desktops' own settings programs, first found wins.
constexpr std::array settingsPrograms {
    SettingsProgram {"gnome-control-center", {"", "", "sound"}},
    SettingsProgram {"systemsettings", {"", "", "kcm_pulseaudio"}},
    SettingsProgram {"systemsettings5", {"", "", "kcm_pulseaudio"}},
    SettingsProgram {"xfce4-settings-manager", {"", "", ""}},
    SettingsProgram {"cinnamon-settings", {"", "", "sound"}},
    SettingsProgram {"mate-control-center", {"", "", ""}},
    SettingsProgram {"budgie-control-center", {"", "", "sound"}},
    SettingsProgram {"lxqt-config", {"", "", ""}},
};

// Used both as the dialog's window title and in the log line, so it names the feature the user
// misses rather than a permission.
QString title(PermissionManager::Requirement requirement)
{
    switch (requirement) {
    case PermissionManager::Requirement::Accessibility:
        return QStringLiteral("Automatic paste");
    case PermissionManager::Requirement::ScreenRecording:
        return QStringLiteral("Screenshots");
    case PermissionManager::Requirement::Microphone:
        return QStringLiteral("Microphone");
    }
    return {};
}

// What opening "the settings" really does here: a dialog, and at most a settings program.
void showAndLog(PermissionManager::Requirement requirement)
{
    PermissionManager::showRequirement(requirement);
    // Looked up again only for the log; the dialog did its own search and starts that result.
    const QStringList command = PermissionManager::systemSettingsCommand(requirement);
    Log::line(QStringLiteral("🔐 Showing the ") + title(requirement) + QStringLiteral(" dialog; ")
        + (command.isEmpty() ? QStringLiteral("no desktop settings program is installed")
                             : QStringLiteral("\"Open System Settings\" starts ")
                    + QFileInfo(command.first()).fileName()));
}

} // namespace

QString PermissionManager::facilityReason(DesktopFacility facility)
{
    return DesktopBackend::shared().facilityReason(facility);
}

QString PermissionManager::sessionState(const DesktopBackend &backend, Requirement requirement)
{
    // The leading blank line is part of the result, so callers can append it to their text without
    // testing whether it is empty.
    const QString lines = sessionLines(backend, requirement);
    return lines.isEmpty() ? QString() : QStringLiteral("\n\nThis session: ") + lines;
}

QString PermissionManager::sessionLines(const DesktopBackend &backend, Requirement requirement)
{
    // The facilities this requirement depends on. They only filter: the lines come out in the
    // order the backend lists its facilities.
    std::vector<DesktopFacility> shown;
    switch (requirement) {
    case Requirement::Accessibility:
        shown = {DesktopFacility::Paste, DesktopFacility::Selection, DesktopFacility::HotKeys};
        break;
    case Requirement::ScreenRecording:
        shown = {DesktopFacility::Capture};
        break;
    case Requirement::Microphone:
        // The microphone depends on the sound server, not on a desktop facility, so it has no
        // session lines.
        return {};
    }
    QStringList lines;
    for (const FacilityStatus &status : backend.facilities()) {
        // A facility that fails without giving a reason is left out too, so an empty result does
        // not prove that everything works.
        if (status.works || status.text.isEmpty()
            || std::find(shown.begin(), shown.end(), status.facility) == shown.end()) {
            continue;
        }
        // The full stop is added before the reasons are compared below, so two that differ only in
        // that still count as the same.
        QString text = status.text;
        if (!text.endsWith(QLatin1Char('.'))) {
            text += QLatin1Char('.');
        }
        lines.append(facilityTitle(status.facility) + QStringLiteral(": ") + text);
    }
    // Facilities that share one reason (a session with no backend) say it once.
    if (lines.size() > 1) {
        // Takes everything after the first ": ", so a reason that contains a colon itself stays
        // whole. "Paste: No server." and "Selected text: No server." both give "No server.", and
        // that one line replaces them.
        const QString first = lines.first().section(QStringLiteral(": "), 1);
        bool same = true;
        for (const QString &line : lines) {
            same = same && line.section(QStringLiteral(": "), 1) == first;
        }
        if (same) {
            lines = QStringList {first};
        }
    }
    return lines.join(QStringLiteral("\n"));
}

QString PermissionManager::requirementText(Requirement requirement)
{
    // Built before the switch because three of the texts end with it; the microphone's text leaves
    // it out, as it is empty there.
    const QString state = sessionState(DesktopBackend::shared(), requirement);
    switch (requirement) {
    case Requirement::Accessibility:
        return QStringLiteral("Tavrin pastes text and reads the selected text by sending keys to "
                              "the application in "
                              "front. This needs an X11 session with the XTest extension; on a "
                              "Wayland session "
                              "the text stays on the clipboard for you to paste with Ctrl+V.")
            + state;
    case Requirement::ScreenRecording:
        if (DesktopBackend::shared().name() == QLatin1String("wayland")) {
            // Wayland desktops each allow captures their own way; the session lines say how.
            return QStringLiteral("Tavrin captures the screen through what the desktop offers: "
                                  "the compositor's screen copying, KWin's screenshot service "
                                  "or the desktop portal's screenshots, which may ask you first.")
                + state;
        }
        return QStringLiteral("Tavrin captures the screen through the X server. This needs an X11 "
                              "session; there "
                              "is nothing to allow in the settings.")
            + state;
    case Requirement::Microphone:
        return QStringLiteral(
            "Tavrin records from an audio input of the sound server (PulseAudio or PipeWire). "
            "Connect a microphone and choose it as the input in the sound settings.");
    }
    return {};
}

QStringList PermissionManager::systemSettingsCommand(Requirement requirement)
{
    // The search follows the table, not the running desktop: with several programs installed, the
    // earliest row wins even if it has no panel for this requirement.
    for (const SettingsProgram &candidate : settingsPrograms) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (path.isEmpty()) {
            continue;
        }
        QStringList command {path};
        // Microphone has the value 2, so gnome-control-center gives its path plus "sound";
        // Accessibility, 0, gives the path alone and the program opens on its start page.
        const char *panel = candidate.panel[size_t(requirement)];
        if (*panel) {
            command.append(QString::fromLatin1(panel));
        }
        return command;
    }
    return {};
}

QMessageBox *PermissionManager::showRequirement(Requirement requirement)
{
    // The box has no parent and deletes itself on close, so a caller must not keep the returned
    // pointer beyond that.
    auto *box = new QMessageBox(
        QMessageBox::Information, title(requirement), requirementText(requirement));
    box->setObjectName(QStringLiteral("PermissionDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList command = systemSettingsCommand(requirement);
    if (!command.isEmpty()) {
        QPushButton *open
            = box->addButton(QStringLiteral("Open System Settings"), QMessageBox::AcceptRole);
        // The command is captured by value because the click comes after this function has
        // returned.
        QObject::connect(open, &QAbstractButton::clicked, [command] {
            // Started directly, never through a shell.
            QProcess::startDetached(command.first(), command.mid(1));
        });
    }
    box->addButton(QMessageBox::Close);
    // Non-modal with show(), so the call returns at once and the rest of the app stays usable
    // while the dialog is open.
    box->setModal(false);
    box->show();
    return box;
}

bool PermissionManager::isAccessibilityTrusted()
{
    return DesktopBackend::shared().canSynthesizeKeys();
}

bool PermissionManager::isMicrophoneAvailable()
{
    // Asked of the sound server once, not through Qt's device list: that would start Qt's
    // engine for good in an idle Tavrin that only checks at launch (0.8 MiB kept resident).
    const auto sources = PulseSourceInfo::list();
    // False as well when the list could not be obtained. Monitor sources carry what an output
    // plays, so a machine with only those has no microphone.
    return sources
        && std::any_of(sources->begin(), sources->end(),
            [](const PulseSourceInfo &source) { return !source.isMonitor; });
}

bool PermissionManager::canCaptureScreen()
{
    return DesktopBackend::shared().canCaptureScreen();
}

void PermissionManager::openAccessibilitySettings()
{
    showAndLog(Requirement::Accessibility);
}

void PermissionManager::openScreenRecordingSettings()
{
    showAndLog(Requirement::ScreenRecording);
}

void PermissionManager::openMicrophoneSettings()
{
    showAndLog(Requirement::Microphone);
}

// Shows no dialog: the outcome goes to the log alone, and a caller that needs it has to ask
// canCaptureScreen().
void PermissionManager::requestScreenRecordingPermission()
{
    DesktopBackend &backend = DesktopBackend::shared();
    if (backend.canCaptureScreen()) {
        Log::line(QStringLiteral("✅ Screen Recording permission already granted"));
        return;
    }
    Log::line(QStringLiteral(
        "⚠️ Screen Recording permission not granted - asking the X server again"));
    // There is no prompt to show: capture works exactly when the X server lets us read the root.
    if (backend.canCaptureScreen()) {
        Log::line(QStringLiteral("✅ Screen Recording permission granted!"));
        return;
    }
    Log::line(QStringLiteral(
        "❌ Screen Recording permission denied. Screen capture needs an X11 session."));
    // The reason may span several lines; joining them with spaces keeps it in one log entry.
    Log::line(QStringLiteral("📍 This session: ")
        + backend.facilityReason(DesktopFacility::Capture)
              .replace(QLatin1Char('\n'), QLatin1Char(' ')));
    Log::line(QStringLiteral("📍 Program: ") + QCoreApplication::applicationFilePath());
    const QString desktopFile = QGuiApplication::desktopFileName();
    // An unset desktop file name is logged as "unknown" rather than as a blank.
    Log::line(QStringLiteral("📍 Desktop file: ")
        + (desktopFile.isEmpty() ? QStringLiteral("unknown") : desktopFile));
}
