#pragma once

#include "tests/app/ai/AITestSupport.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/onboarding/OnboardingEnvironment.h"
#include "app/services/HotkeyNames.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// The onboarding over its own settings file, consent answers the test sets, an in-memory key
// store and a shortcut service without a desktop; the checks count their calls.
class OnboardingFixture : public ::testing::Test
{
protected:
    OnboardingFixture() { HotkeyNames::define(shortcuts); }

    OnboardingEnvironment environment()
    {
        OnboardingEnvironment env;
        env.defaults = &defaults;
        env.microphoneAvailable = [this] {
            ++microphoneChecks;
            return microphone;
        };
        env.refreshInputDevices = [this] { ++refreshes; };
        env.observeInputDevices = [](QObject *, std::function<void()>) {};
        env.pasteTrusted = [this] {
            ++pasteChecks;
            return trusted;
        };
        env.sessionReason = [this] { return reason; };
        env.captureReason = [this] { return captureReason; };
        env.openAccessibilitySettings = [this] { ++settingsOpened; };
        env.screenCapturable = [this] {
            ++screenChecks;
            return capturable;
        };
        env.requestScreenRecording = [this] { ++screenRequests; };
        env.config = &config;
        env.models = &catalogue;
        env.baseURL = baseURL;
        env.shortcuts = &shortcuts;
        env.openUrl = [this](const QUrl &url) { opened << url; };
        return env;
    }

    FakeClockScope clock;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    NullDesktopBackend backend {QStringLiteral("no desktop in this test")};
    GlobalShortcutService shortcuts {backend, defaults};
    MemoryKeyStore keys;
    QString baseURL = QStringLiteral("http://127.0.0.1:1");
    AIModelService catalogue {defaults, baseURL};
    AIConfig config {defaults, keys, &catalogue};
    bool microphone = true;
    bool trusted = true;
    bool capturable = true;
    QString reason;
    QString captureReason;
    int microphoneChecks = 0;
    int pasteChecks = 0;
    int screenChecks = 0;
    int refreshes = 0;
    int settingsOpened = 0;
    int screenRequests = 0;
    QList<QUrl> opened;
};
