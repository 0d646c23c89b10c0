#include "app/settings/SettingsTab.h"

const std::vector<SettingsTab> &settingsTabs()
{
    static const std::vector<SettingsTab> tabs {
        {QStringLiteral("Home"), QStringLiteral("house"), QStringLiteral("home")},
        {QStringLiteral("General"), QStringLiteral("gear"), QStringLiteral("general")},
        {QStringLiteral("Appearance"), QStringLiteral("paintbrush"), QStringLiteral("appearance")},
        {QStringLiteral("Audio"), QStringLiteral("mic.fill"), QStringLiteral("audio")},
        {QStringLiteral("Hotkeys"), QStringLiteral("keyboard"), QStringLiteral("hotkeys")},
        {QStringLiteral("Voice to Text"), QStringLiteral("waveform"),
            QStringLiteral("voice-to-text")},
        {QStringLiteral("AI Shortcuts"), QStringLiteral("sparkles"),
            QStringLiteral("ai-shortcuts")},
        {QStringLiteral("Snippets"), QStringLiteral("scissors"), QStringLiteral("snippets")},
    };
    return tabs;
}

QString settingsTabSymbol(const QString &title)
{
    for (const SettingsTab &tab : settingsTabs()) {
        if (tab.title == title) {
            return tab.symbol;
        }
    }
    return QStringLiteral("gear");
}
