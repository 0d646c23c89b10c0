#pragma once

#include "app/settings/SettingsStores.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QCoro/QCoroTask>
#include <QScrollArea>

#include <optional>

namespace HUI {
class Button;
class Select;
class Text;
} // namespace HUI

class QVBoxLayout;

// The dictation settings: transcription model, start sound with previews, the dictionary with
// its counter, the six smart-formatting switches and, in advanced mode, the base prompt. Every
// control writes through VoiceToTextConfig or AIConfig and follows them.
class VoiceToTextSettingsView
    : public QScrollArea
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    VoiceToTextSettingsView(
        const SettingsStores &stores, int maxCharacters, QWidget *parent = nullptr);

    // "12/1000" and whether it is over the limit.
    static QString counterText(const QString &dictionary, int maxCharacters);
    // The eleven volume choices: label "70%", value "0.7".
    static std::vector<std::pair<QString, QString>> volumeOptions();
    // The stored volume the volume menu shows, and a choice read back (0.5 when unreadable).
    static QString volumeText(double volume);
    static double volumeFromText(const QString &text);

    HUI::Text *counter() const { return counterLabel; }
    HUI::Button *resetPromptButton() const { return resetPrompt; }

private:
    QWidget *modelSection();
    QWidget *soundSection();
    QWidget *dictionarySection();
    QWidget *formattingSection();
    QWidget *advancedSection();
    QCoro::Task<> refreshModelSection();
    void preview(const QString &name, double volume);
    void configChanged();

    SettingsStores stores;
    int maxCharacters;
    QVBoxLayout *modelColumn = nullptr;
    QWidget *modelContent = nullptr;
    std::optional<bool> shownKeyPresent;
    QWidget *soundDetails = nullptr;
    QWidget *promptDetails = nullptr;
    HUI::Text *counterLabel = nullptr;
    HUI::Button *resetPrompt = nullptr;
    QString lastSound;
    double lastVolume = 0;
};
