#include "app/settings/SettingsStores.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/audio/AudioManager.h"
#include "app/audio/SoundPlayer.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptStatisticsManager.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/ThemeManager.h"
#include "app/services/VoiceToTextConfig.h"
#include "app/shortcuts/AIShortcutManager.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/Clock.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"

SettingsStores SettingsStores::shared()
{
    return {&UserDefaults::standard(), &ThemeManager::shared(), &AudioManager::shared(),
        &VoiceToTextConfig::shared(), &TranscriptHistoryManager::shared(),
        &TranscriptStatisticsManager::shared(), &Clock::shared(), &AIConfig::shared(),
        &AIModelService::shared(), &SoundPlayer::shared(), &GlobalShortcutService::shared(),
        &AnalyticsManager::shared(), &AIShortcutManager::shared(), &TextSnippetManager::shared()};
}
