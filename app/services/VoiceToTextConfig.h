#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <optional>

class UserDefaults;

// The dictation settings: the smart-formatting switches of the transcription prompt, the user
// dictionary, the advanced custom prompt and the start sound. Each property is read once, at
// creation, and written under its key on every set. Set on the main thread; readable from any
// thread (the prompt is built on the request's thread).
class VoiceToTextConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enableLists READ enableLists WRITE setEnableLists NOTIFY changed)
    Q_PROPERTY(
        bool enablePunctuation READ enablePunctuation WRITE setEnablePunctuation NOTIFY changed)
    Q_PROPERTY(bool enableNewLines READ enableNewLines WRITE setEnableNewLines NOTIFY changed)
    Q_PROPERTY(bool enableBacktrack READ enableBacktrack WRITE setEnableBacktrack NOTIFY changed)
    Q_PROPERTY(bool enableAlternateCorrection READ enableAlternateCorrection WRITE
            setEnableAlternateCorrection NOTIFY changed)
    Q_PROPERTY(
        bool enableMetaCommands READ enableMetaCommands WRITE setEnableMetaCommands NOTIFY changed)
    Q_PROPERTY(
        QString customDictionary READ customDictionary WRITE setCustomDictionary NOTIFY changed)
    Q_PROPERTY(bool advancedMode READ advancedMode WRITE setAdvancedMode NOTIFY changed)
    Q_PROPERTY(bool enableStartRecordingSound READ enableStartRecordingSound WRITE
            setEnableStartRecordingSound NOTIFY changed)
    Q_PROPERTY(QString startRecordingSoundName READ startRecordingSoundName WRITE
            setStartRecordingSoundName NOTIFY changed)
    Q_PROPERTY(double startRecordingSoundVolume READ startRecordingSoundVolume WRITE
            setStartRecordingSoundVolume NOTIFY changed)

public:
    static inline const QString enableListsKey = QStringLiteral("voiceToText.enableLists");
    static inline const QString enablePunctuationKey
        = QStringLiteral("voiceToText.enablePunctuation");
    static inline const QString enableNewLinesKey = QStringLiteral("voiceToText.enableNewLines");
    static inline const QString enableBacktrackKey = QStringLiteral("voiceToText.enableBacktrack");
    static inline const QString enableAlternateCorrectionKey
        = QStringLiteral("voiceToText.enableAlternateCorrection");
    static inline const QString enableMetaCommandsKey
        = QStringLiteral("voiceToText.enableMetaCommands");
    // No "voiceToText." prefix: settings files written before the prefix keep their dictionary.
    static inline const QString customDictionaryKey = QStringLiteral("customDictionary");
    static inline const QString advancedModeKey = QStringLiteral("voiceToText.advancedMode");
    static inline const QString customPromptKey = QStringLiteral("voiceToText.customPrompt");
    static inline const QString enableStartRecordingSoundKey
        = QStringLiteral("voiceToText.enableStartRecordingSound");
    static inline const QString startRecordingSoundNameKey
        = QStringLiteral("voiceToText.startRecordingSoundName");
    static inline const QString startRecordingSoundVolumeKey
        = QStringLiteral("voiceToText.startRecordingSoundVolume");
    static inline const QString defaultStartRecordingSoundName = QStringLiteral("Frog");
    // Read once by migrateLegacyCustomPrompt, then removed.
    static inline const QString legacyCustomPromptKey
        = QStringLiteral("ai.customTranscriptionPrompt");

    // The process-wide settings over UserDefaults::standard(), created on first use.
    static VoiceToTextConfig &shared();

    // The dictionary as stored: a String, else empty. The one reading of the key; the recording
    // view model follows edits of the settings file through it.
    static QString storedCustomDictionary(const UserDefaults &defaults);

    // Reads every property from defaults (which must outlive the object) and migrates the
    // legacy prompt.
    explicit VoiceToTextConfig(UserDefaults &defaults, QObject *parent = nullptr);

    bool enableLists() const;
    bool enablePunctuation() const;
    bool enableNewLines() const;
    bool enableBacktrack() const;
    bool enableAlternateCorrection() const;
    bool enableMetaCommands() const;
    QString customDictionary() const;
    bool advancedMode() const;
    std::optional<QString> customPrompt() const;
    bool enableStartRecordingSound() const;
    QString startRecordingSoundName() const;
    double startRecordingSoundVolume() const;

    void setEnableLists(bool on);
    void setEnablePunctuation(bool on);
    void setEnableNewLines(bool on);
    void setEnableBacktrack(bool on);
    void setEnableAlternateCorrection(bool on);
    void setEnableMetaCommands(bool on);
    void setCustomDictionary(const QString &text);
    void setAdvancedMode(bool on);
    // None removes the key.
    void setCustomPrompt(const std::optional<QString> &prompt);
    void setEnableStartRecordingSound(bool on);
    void setStartRecordingSoundName(const QString &name);
    void setStartRecordingSoundVolume(double volume);

    // Moves a prompt kept under the legacy key to customPrompt, unless customPrompt already has
    // a value (an empty one counts). Run by the constructor.
    void migrateLegacyCustomPrompt();

signals:
    // After any property changed its value.
    void changed();

private:
    struct Values
    {
        bool enableLists = true;
        bool enablePunctuation = true;
        bool enableNewLines = true;
        bool enableBacktrack = true;
        bool enableAlternateCorrection = true;
        bool enableMetaCommands = false;
        QString customDictionary;
        bool advancedMode = false;
        std::optional<QString> customPrompt;
        bool enableStartRecordingSound = false;
        QString startRecordingSoundName = defaultStartRecordingSoundName;
        double startRecordingSoundVolume = 0.5;
    };
    void setBool(bool Values::*field, const QString &key, bool on);
    void setString(QString Values::*field, const QString &key, const QString &text);

    UserDefaults &defaults;
    mutable QMutex mutex;
    Values values;
};
