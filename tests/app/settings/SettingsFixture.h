#pragma once

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/audio/AudioManager.h"
#include "app/audio/SoundPlayer.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptStatisticsManager.h"
#include "app/services/HotkeyNames.h"
#include "app/services/ThemeManager.h"
#include "app/services/VoiceToTextConfig.h"
#include "app/settings/SettingsStores.h"
#include "app/shortcuts/AIShortcutManager.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"
#include "tests/app/ai/AITestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every store the panes edit, over a settings file of the test's own.
class SettingsFixture : public ::testing::Test
{
protected:
    // Also Clock::shared(): the statistics' "weeks" read it. Noon, local time.
    FakeClockScope time;
    FakeClock &clock = time.clock;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    bool systemDark = false;
    ThemeManager themeManager {defaults, [this] { return systemDark; }};
    AudioManager audioManager {defaults};
    VoiceToTextConfig voiceToText {defaults};
    TranscriptHistoryManager history {defaults};
    TranscriptStatisticsManager statistics {defaults, history};
    // Offscreen runs keep the key in memory; the keyring is tested in the desktop session.
    MemoryKeyStore keys;
    AIModelService models {defaults, QStringLiteral("http://127.0.0.1:9")};
    AIConfig aiConfig {defaults, keys, &models};
    SoundPlayer sounds;
    // Grabs need the desktop session; offscreen the keys are only stored.
    NullDesktopBackend desktop {QStringLiteral("offscreen")};
    GlobalShortcutService shortcuts {desktop, defaults};
    AIShortcutManager aiShortcuts {defaults};
    TextSnippetManager snippets {defaults};

    SettingsStores stores()
    {
        return {&defaults, &themeManager, &audioManager, &voiceToText, &history, &statistics,
            &clock, &aiConfig, &models, &sounds, &shortcuts, nullptr, &aiShortcuts, &snippets};
    }

    void SetUp() override { HotkeyNames::define(shortcuts); }

    static void drain()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Outside a running loop deleteLater waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
