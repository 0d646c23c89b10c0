#include "app/services/PermissionManager.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(PermissionManager, TheAccessibilityDialogSaysWhatLinuxNeeds)
{
    Log::Capture log;
    PermissionManager::openAccessibilitySettings();
    const QStringList command
        = PermissionManager::systemSettingsCommand(PermissionManager::Requirement::Accessibility);
    EXPECT_TRUE(log.contains(QStringLiteral("🔐 Showing the Automatic paste dialog; ")
        + (command.isEmpty() ? QStringLiteral("no desktop settings program is installed")
                             : QStringLiteral("\"Open System Settings\" starts "))))
        << log.lines().join('\n').toStdString();
    QMessageBox *box = nullptr;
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

TEST(PermissionManager, ScreenRecordingAlreadyGrantedOnX11WritesOneLine)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    DesktopBackend::shared(); // opened, and its one line logged, before the capture
    Log::Capture log;
    PermissionManager::requestScreenRecordingPermission();
    EXPECT_EQ(
        log.lines(), QStringList {QStringLiteral("✅ Screen Recording permission already granted")});
}

TEST(PermissionManager, ScreenRecordingWithoutX11WritesTheFiveLines)
{
    NullDesktopBackend wayland(QStringLiteral("Wayland session"));
    DesktopBackend::setShared(&wayland);
    Log::Capture log;
    PermissionManager::requestScreenRecordingPermission();
    DesktopBackend::setShared(nullptr);
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0],
        QStringLiteral(
            "⚠️ Screen Recording permission not granted - asking the X server again"));
    EXPECT_EQ(lines[1],
        QStringLiteral(
            "❌ Screen Recording permission denied. Screen capture needs an X11 session."));
    EXPECT_EQ(lines[2], QStringLiteral("📍 This session: Wayland session"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("📍 Program: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("📍 Desktop file: ")));
}

} // namespace
