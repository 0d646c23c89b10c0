#pragma once

class AIConfig;
class AIModelService;
class AIShortcutManager;
class AnalyticsManager;
class AudioManager;
class SoundPlayer;
class Clock;
class GlobalShortcutService;
class TranscriptHistoryManager;
class TranscriptStatisticsManager;
class TextSnippetManager;
class ThemeManager;
class UserDefaults;
class VoiceToTextConfig;

// The shared stores the panes edit. The app passes the process-wide ones; tests pass their own
// over a private settings file.
struct SettingsStores
{
    UserDefaults *defaults = nullptr;
    ThemeManager *themeManager = nullptr;
    AudioManager *audioManager = nullptr;
    VoiceToTextConfig *voiceToText = nullptr;
    TranscriptHistoryManager *history = nullptr;
    TranscriptStatisticsManager *statistics = nullptr;
    // Delays and "now" of the panes (the history's midnight).
    Clock *clock = nullptr;
    AIConfig *aiConfig = nullptr;
    AIModelService *modelService = nullptr;
    SoundPlayer *soundPlayer = nullptr;
    GlobalShortcutService *shortcuts = nullptr;
    AnalyticsManager *analytics = nullptr;
    AIShortcutManager *aiShortcuts = nullptr;
    TextSnippetManager *snippets = nullptr;

    static SettingsStores shared();
};
