#pragma once

#include <QString>

#include <functional>

class AIConfig;
class AIModelService;
class GlobalShortcutService;
class QObject;
class QUrl;
class UserDefaults;

// What the onboarding reaches outside itself. The consent checks are functions so tests can
// answer both ways; completed() fills every unset field with the app's own service.
struct OnboardingEnvironment
{
    UserDefaults *defaults = nullptr;
    std::function<bool()> microphoneAvailable;
    // Asks the sound server for its inputs again (AudioManager::refreshDevices).
    std::function<void()> refreshInputDevices;
    // Runs callback whenever the list of inputs changes, until context goes.
    std::function<void(QObject *context, std::function<void()> callback)> observeInputDevices;
    std::function<bool()> pasteTrusted;
    // Why the desktop layer cannot paste here; empty when it can.
    std::function<QString()> sessionReason;
    // Why it cannot capture the screen here; empty when it can.
    std::function<QString()> captureReason;
    std::function<void()> openAccessibilitySettings;
    std::function<bool()> screenCapturable;
    std::function<void()> requestScreenRecording;
    AIConfig *config = nullptr;
    AIModelService *models = nullptr;
    // The AI service's base address; empty: AIServiceSettings::baseURL().
    QString baseURL;
    GlobalShortcutService *shortcuts = nullptr;
    std::function<void(const QUrl &)> openUrl;

    OnboardingEnvironment completed() const;
};
