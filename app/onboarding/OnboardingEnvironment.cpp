#include "app/onboarding/OnboardingEnvironment.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/AIServiceSettings.h"
#include "app/audio/AudioManager.h"
#include "app/services/PermissionManager.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QDesktopServices>
#include <QUrl>

OnboardingEnvironment OnboardingEnvironment::completed() const
{
    OnboardingEnvironment env = *this;
    if (!env.defaults) {
        env.defaults = &UserDefaults::standard();
    }
    if (!env.microphoneAvailable) {
        env.microphoneAvailable = [] { return PermissionManager::isMicrophoneAvailable(); };
    }
    if (!env.refreshInputDevices) {
        env.refreshInputDevices = [] { AudioManager::shared().refreshDevices(); };
    }
    if (!env.observeInputDevices) {
        env.observeInputDevices = [](QObject *context, std::function<void()> callback) {
            QObject::connect(&AudioManager::shared(), &AudioManager::availableInputDevicesChanged,
                context, [callback = std::move(callback)] { callback(); });
        };
    }
    if (!env.pasteTrusted) {
        env.pasteTrusted = [] { return PermissionManager::isAccessibilityTrusted(); };
    }
    if (!env.sessionReason) {
        // Paste, selected text and hot keys: everything the step stands for that does not work.
        env.sessionReason = [] {
            return PermissionManager::sessionLines(
                DesktopBackend::shared(), PermissionManager::Requirement::Accessibility);
        };
    }
    if (!env.captureReason) {
        env.captureReason
            = [] { return PermissionManager::facilityReason(DesktopFacility::Capture); };
    }
    if (!env.openAccessibilitySettings) {
        env.openAccessibilitySettings = [] { PermissionManager::openAccessibilitySettings(); };
    }
    if (!env.screenCapturable) {
        env.screenCapturable = [] { return PermissionManager::canCaptureScreen(); };
    }
    if (!env.requestScreenRecording) {
        env.requestScreenRecording = [] { PermissionManager::requestScreenRecordingPermission(); };
    }
    if (!env.config) {
        env.config = &AIConfig::shared();
    }
    if (!env.models) {
        env.models = &AIModelService::shared();
    }
    if (env.baseURL.isEmpty()) {
        env.baseURL = AIServiceSettings::baseURL();
    }
    if (!env.shortcuts) {
        env.shortcuts = &GlobalShortcutService::shared();
    }
    if (!env.openUrl) {
        env.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    }
    return env;
}
