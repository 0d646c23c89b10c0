#include "app/services/VoiceToTextConfig.h"

#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QThread>

VoiceToTextConfig &VoiceToTextConfig::shared()
{
    static VoiceToTextConfig *instance = [] {
        auto *config = new VoiceToTextConfig(UserDefaults::standard());
        // The prompt builder may be the first user, on a request's thread.
        if (auto *app = QCoreApplication::instance(); app && config->thread() != app->thread()) {
            config->moveToThread(app->thread());
        }
        return config;
    }();
    return *instance;
}

QString VoiceToTextConfig::storedCustomDictionary(const UserDefaults &defaults)
{
    return defaults.stringValue(customDictionaryKey).value_or(QString());
}

VoiceToTextConfig::VoiceToTextConfig(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults(defaults)
{
    // A value of another kind reads as absent: a string "false" leaves a switch at its default.
    const Values fallback;
    values.enableLists = defaults.boolValue(enableListsKey).value_or(fallback.enableLists);
    values.enablePunctuation
        = defaults.boolValue(enablePunctuationKey).value_or(fallback.enablePunctuation);
    values.enableNewLines = defaults.boolValue(enableNewLinesKey).value_or(fallback.enableNewLines);
    values.enableBacktrack
        = defaults.boolValue(enableBacktrackKey).value_or(fallback.enableBacktrack);
    values.enableAlternateCorrection = defaults.boolValue(enableAlternateCorrectionKey)
                                           .value_or(fallback.enableAlternateCorrection);
    values.enableMetaCommands
        = defaults.boolValue(enableMetaCommandsKey).value_or(fallback.enableMetaCommands);
    values.customDictionary = storedCustomDictionary(defaults);
    // This one has always been read with the converting reading ("YES", 1 → true).
    values.advancedMode = defaults.boolForKey(advancedModeKey);
    values.customPrompt = defaults.stringValue(customPromptKey);
    values.enableStartRecordingSound = defaults.boolValue(enableStartRecordingSoundKey)
                                           .value_or(fallback.enableStartRecordingSound);
    values.startRecordingSoundName = defaults.stringValue(startRecordingSoundNameKey)
                                         .value_or(fallback.startRecordingSoundName);
    values.startRecordingSoundVolume = defaults.numberValue(startRecordingSoundVolumeKey)
                                           .value_or(fallback.startRecordingSoundVolume);
    migrateLegacyCustomPrompt();
}

#define TAVRIN_GETTER(Type, name)                                                                  \
    Type VoiceToTextConfig::name() const                                                           \
    {                                                                                              \
        QMutexLocker lock(&mutex);                                                                 \
        return values.name;                                                                        \
    }

TAVRIN_GETTER(bool, enableLists)
TAVRIN_GETTER(bool, enablePunctuation)
TAVRIN_GETTER(bool, enableNewLines)
TAVRIN_GETTER(bool, enableBacktrack)
TAVRIN_GETTER(bool, enableAlternateCorrection)
TAVRIN_GETTER(bool, enableMetaCommands)
TAVRIN_GETTER(QString, customDictionary)
TAVRIN_GETTER(bool, advancedMode)
TAVRIN_GETTER(std::optional<QString>, customPrompt)
TAVRIN_GETTER(bool, enableStartRecordingSound)
TAVRIN_GETTER(QString, startRecordingSoundName)
TAVRIN_GETTER(double, startRecordingSoundVolume)
#undef TAVRIN_GETTER

void VoiceToTextConfig::setBool(bool Values::*field, const QString &key, bool on)
{
    bool was;
    {
        QMutexLocker lock(&mutex);
        was = values.*field;
        values.*field = on;
    }
    defaults.set(key, on);
    if (was != on) {
        emit changed();
    }
}

void VoiceToTextConfig::setString(QString Values::*field, const QString &key, const QString &text)
{
    bool same;
    {
        QMutexLocker lock(&mutex);
        same = values.*field == text;
        values.*field = text;
    }
    defaults.set(key, text);
    if (!same) {
        emit changed();
    }
}

void VoiceToTextConfig::setEnableLists(bool on)
{
    setBool(&Values::enableLists, enableListsKey, on);
}

void VoiceToTextConfig::setEnablePunctuation(bool on)
{
    setBool(&Values::enablePunctuation, enablePunctuationKey, on);
}

void VoiceToTextConfig::setEnableNewLines(bool on)
{
    setBool(&Values::enableNewLines, enableNewLinesKey, on);
}

void VoiceToTextConfig::setEnableBacktrack(bool on)
{
    setBool(&Values::enableBacktrack, enableBacktrackKey, on);
}

void VoiceToTextConfig::setEnableAlternateCorrection(bool on)
{
    setBool(&Values::enableAlternateCorrection, enableAlternateCorrectionKey, on);
}

void VoiceToTextConfig::setEnableMetaCommands(bool on)
{
    setBool(&Values::enableMetaCommands, enableMetaCommandsKey, on);
}

void VoiceToTextConfig::setCustomDictionary(const QString &text)
{
    setString(&Values::customDictionary, customDictionaryKey, text);
}

void VoiceToTextConfig::setAdvancedMode(bool on)
{
    setBool(&Values::advancedMode, advancedModeKey, on);
}

void VoiceToTextConfig::setCustomPrompt(const std::optional<QString> &prompt)
{
    bool same;
    {
        QMutexLocker lock(&mutex);
        same = values.customPrompt == prompt;
        values.customPrompt = prompt;
    }
    if (prompt) {
        defaults.set(customPromptKey, *prompt);
    } else {
        defaults.remove(customPromptKey);
    }
    if (!same) {
        emit changed();
    }
}

void VoiceToTextConfig::setEnableStartRecordingSound(bool on)
{
    setBool(&Values::enableStartRecordingSound, enableStartRecordingSoundKey, on);
}

void VoiceToTextConfig::setStartRecordingSoundName(const QString &name)
{
    setString(&Values::startRecordingSoundName, startRecordingSoundNameKey, name);
}

void VoiceToTextConfig::setStartRecordingSoundVolume(double volume)
{
    bool same;
    {
        QMutexLocker lock(&mutex);
        same = values.startRecordingSoundVolume == volume;
        values.startRecordingSoundVolume = volume;
    }
    defaults.set(startRecordingSoundVolumeKey, volume);
    if (!same) {
        emit changed();
    }
}

void VoiceToTextConfig::migrateLegacyCustomPrompt()
{
    const auto legacy = defaults.stringValue(legacyCustomPromptKey);
    if (!legacy || customPrompt().has_value()) {
        return;
    }
    setCustomPrompt(*legacy);
    defaults.remove(legacyCustomPromptKey);
}
