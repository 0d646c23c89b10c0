/*
 * Covers what the user is told when a desktop facility is unavailable: the dialogs, their texts
 * and the log lines around a permission request. Some tests run against the real session and are
 * skipped without it, while others install a backend of their own as the shared one or pass it in
 * directly. Shared state, meaning the backend and the PULSE_SERVER variable, is put back before a
 * test ends, because later tests in the same process use it too.
 */
#include "app/services/PermissionManager.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/UnreachableWayland.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PermissionManager, TheAccessibilityDialogSaysWhatLinuxNeeds)
{
    Log::Capture log;
    PermissionManager::openAccessibilitySettings();
    // Whether a settings program is installed depends on the machine, so the expected log line and
    // the expected button both follow from this command.
    const QStringList command
        = PermissionManager::systemSettingsCommand(PermissionManager::Requirement::Accessibility);
    EXPECT_TRUE(log.contains(QStringLiteral("🔐 Showing the Automatic paste dialog; ")
        + (command.isEmpty() ? QStringLiteral("no desktop settings program is installed")
                             : QStringLiteral("\"Open System Settings\" starts "))))
        << log.lines().join('\n').toStdString();
    QMessageBox *box = nullptr;
    // The dialog is looked up by object name among the top-level windows. No events are processed
    // first, so it has to be visible as soon as the call returns.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("PermissionDialog") && widget->isVisible()) {
            box = qobject_cast<QMessageBox *>(widget);
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("X11 session")));
    bool hasOpenButton = false;
    for (QAbstractButton *button : box->buttons()) {
        hasOpenButton = hasOpenButton || button->text() == QStringLiteral("Open System Settings");
    }
    // Offered only where the desktop has a settings program.
    EXPECT_EQ(hasOpenButton,
        !PermissionManager::systemSettingsCommand(PermissionManager::Requirement::Accessibility)
             .isEmpty());
    QPointer<QMessageBox> guard(box);
    box->close();
    // deleteLater() takes effect only in an event loop, and none runs here, so the pending
    // deletions are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "not kept after closing";
}

TEST(PermissionManager, TheMicrophoneDialogNamesTheSoundServer)
{
    const QString text
        = PermissionManager::requirementText(PermissionManager::Requirement::Microphone);
    EXPECT_TRUE(text.contains(QStringLiteral("PulseAudio or PipeWire"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("audio input"))) << text.toStdString();
}

TEST(PermissionManager, TheMicrophoneIsThereExactlyWhileTheSoundServerListsOne)
{
    if (qEnvironmentVariableIsEmpty("TAVRIN_MIC_SOURCE")) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private session's sound server";
    }
    EXPECT_TRUE(PermissionManager::isMicrophoneAvailable());
    // A server that does not answer lists no microphone; the check returns instead of hanging.
    const QByteArray server = qgetenv("PULSE_SERVER");
    // qgetenv() returns an empty value both for an empty variable and for one that is not set;
    // this flag tells them apart so the right state is restored.
    const bool hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/tavrin-no-sound-server");
    EXPECT_FALSE(PermissionManager::isMicrophoneAvailable());
    if (hadServer) {
        qputenv("PULSE_SERVER", server);
    } else {
        qunsetenv("PULSE_SERVER");
    }
    // Asks again after the restore: the earlier "no" must not have been remembered.
    EXPECT_TRUE(PermissionManager::isMicrophoneAvailable());
}

TEST(PermissionManager, ScreenRecordingAlreadyGrantedOnX11WritesOneLine)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    DesktopBackend::shared(); // opened, and its one line logged, before the capture
    Log::Capture log;
    PermissionManager::requestScreenRecordingPermission();
    // Compares the whole log, so an extra line fails as much as a missing one.
    EXPECT_EQ(
        log.lines(), QStringList {QStringLiteral("✅ Screen Recording permission already granted")});
}

TEST(PermissionManager, ScreenRecordingWithoutX11WritesTheFiveLines)
{
    NullDesktopBackend wayland(QStringLiteral("Wayland session"));
    DesktopBackend::setShared(&wayland);
    Log::Capture log;
    PermissionManager::requestScreenRecordingPermission();
    // Reset before the first ASSERT, which could leave the test early and keep the shared pointer
    // on a local object that is gone.
    DesktopBackend::setShared(nullptr);
    const QStringList lines = log.lines();
    // Checked first, because the lines are then read by index.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0],
        QStringLiteral(
            "⚠️ Screen Recording permission not granted - asking the X server again"));
    EXPECT_EQ(lines[1],
        QStringLiteral(
            "❌ Screen Recording permission denied. Screen capture needs an X11 session."));
    EXPECT_EQ(lines[2], QStringLiteral("📍 This session: Wayland session"));
    // The rest of these two lines depends on where the program is installed, so just the
    // beginnings are compared.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("📍 Program: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("📍 Desktop file: ")));
}

// Runs sessionState() for pairs of backend and requirement. The Wayland backend gives a separate
// reason per facility, and the null backend has one reason for everything, which must appear once
// and not be repeated per facility.
TEST(PermissionManager, EachDialogNamesTheFacilitiesOfItsRequirementThatDoNotWork)
{
    QTemporaryDir folder;
    // The folder is declared before the backend that is built from it, so it is removed after the
    // backend is destroyed.
    WaylandDesktopBackend wayland(unreachableWayland(folder, QStringLiteral("KDE")));
    NullDesktopBackend none(QStringLiteral("no X11 display"));
    const struct
    {
        const char *name;
        DesktopBackend &backend;
        PermissionManager::Requirement requirement;
        // Beginnings of the expected lines, in alphabetical order because the actual lines are
        // sorted before the comparison. An empty list means that no text at all is expected.
        QStringList lineStarts;
    } rows[] = {
        {"wayland, paste", wayland, PermissionManager::Requirement::Accessibility,
            {"Hot keys: Tavrin cannot listen for hot keys on KDE.",
                "Paste: Tavrin cannot type into other programs on KDE",
                "Selected text: Tavrin cannot read the selected text"}},
        {"wayland, capture", wayland, PermissionManager::Requirement::ScreenRecording,
            {"Screen capture: Screen capture needs the desktop's permission"}},
        {"wayland, microphone", wayland, PermissionManager::Requirement::Microphone, {}},
        // One reason for every facility is said once, as before.
        {"no backend, paste", none, PermissionManager::Requirement::Accessibility,
            {"no X11 display."}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString state = PermissionManager::sessionState(row.backend, row.requirement);
        if (row.lineStarts.isEmpty()) {
            EXPECT_EQ(state, QString());
            continue;
        }
        // The text opens with a blank line so that it can follow another paragraph directly.
        ASSERT_TRUE(state.startsWith(QLatin1String("\n\nThis session: "))) << state.toStdString();
        // Cuts off the heading and leaves one reason per line.
        QStringList lines = state.mid(int(qstrlen("\n\nThis session: "))).split(QLatin1Char('\n'));
        std::sort(lines.begin(), lines.end());
        // Catches a missing or an extra reason, and keeps the index into lineStarts within range.
        ASSERT_EQ(lines.size(), row.lineStarts.size()) << state.toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].startsWith(row.lineStarts[i])) << lines[i].toStdString();
            // The null backend's reason was given as "no X11 display" without a full stop, and the
            // row expects "no X11 display.", so the stop is added when the text is put together.
            EXPECT_TRUE(lines[i].endsWith(QLatin1Char('.')));
        }
    }
}

TEST(PermissionManager, TheCaptureDialogOfAWaylandSessionSpeaksOfTheDesktopNotOfX11)
{
    QTemporaryDir folder;
    WaylandDesktopBackend wayland(unreachableWayland(folder, QStringLiteral("GNOME")));
    // requirementText() takes no backend argument, so the session it describes is chosen through
    // the shared one.
    DesktopBackend::setShared(&wayland);
    const QString text
        = PermissionManager::requirementText(PermissionManager::Requirement::ScreenRecording);
    // The text is already a string of its own, so the backend can be taken out before the checks.
    DesktopBackend::setShared(nullptr);
    EXPECT_TRUE(text.startsWith(QLatin1String("Tavrin captures the screen through what the "
                                              "desktop offers")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("X server")));
    EXPECT_TRUE(text.contains(QLatin1String("Screen capture: ")));
}

} // namespace
