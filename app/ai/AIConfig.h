#pragma once

#include "app/ai/AIModel.h"
#include "app/ai/APIKeyStatus.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class APIKeyStore;
class AIModelService;
class UserDefaults;

// The AI service's settings: the API key in the keyring, the default voice and transform model
// ids and an optional custom transform prompt in the user defaults. Set on the main thread.
class AIConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString defaultVoiceModelId READ defaultVoiceModelId WRITE setDefaultVoiceModelId
            NOTIFY defaultVoiceModelIdChanged)
    Q_PROPERTY(QString defaultTransformModelId READ defaultTransformModelId WRITE
            setDefaultTransformModelId NOTIFY defaultTransformModelIdChanged)
    Q_PROPERTY(QString lastKeychainError READ lastKeychainError NOTIFY lastKeychainErrorChanged)

public:
    static inline const QString keychainService = QStringLiteral("com.zundra.ai");
    static inline const QString keychainAccountAPIKey = QStringLiteral("openrouter-api-key");
    static inline const QString defaultVoiceModelIdKey = QStringLiteral("ai.defaultVoiceModelId");
    static inline const QString defaultTransformModelIdKey
        = QStringLiteral("ai.defaultTransformModelId");
    static inline const QString customTransformPromptKey
        = QStringLiteral("ai.customTransformPrompt");

    // Over UserDefaults::standard(), the keyring and AIModelService::shared().
    static AIConfig &shared();

    // defaults, keyStore and catalogue (nullptr: AIModelService::shared()) must outlive the object.
    AIConfig(UserDefaults &defaults, APIKeyStore &keyStore, AIModelService *catalogue = nullptr,
        QObject *parent = nullptr);
    ~AIConfig() override;

    QString defaultVoiceModelId() const { return voiceModelId; }
    void setDefaultVoiceModelId(const QString &id);
    QString defaultTransformModelId() const { return transformModelId; }
    void setDefaultTransformModelId(const QString &id);
    std::optional<QString> customTransformPrompt() const { return transformPrompt; }
    void setCustomTransformPrompt(const std::optional<QString> &prompt);

    // Read from the keyring on every call, without surrounding white space; none when absent or
    // when the keyring fails. The keyring may wait for an unlock prompt, so the request paths
    // use readAPIKey(). Every read and write of the key also renews keyStatus().
    std::optional<QString> apiKey();
    // apiKey() on a worker thread; resumes on the main thread. Throws AIError::invalidAPIKey
    // for a stored key that still holds a control character, so no request carries it.
    QCoro::Task<std::optional<QString>> readAPIKey();
    // While a returned handle is held, readAPIKey() answers from one keyring read, started at
    // once, instead of a round trip each: a dictation reads the key in three layers, and the
    // read then overlaps the recorder's stop. A key write ends the sharing for later reads.
    [[nodiscard]] std::shared_ptr<void> shareKeyReads();
    // A non-empty key is stored, read as readAPIKey() does; false when the keyring fails.
    QCoro::Task<bool> isAIConfigured();
    // Absent or empty deletes the item; otherwise stores the key unchanged. A key holding line
    // breaks or other control characters is refused. Returns whether the keyring now holds the
    // value; a failure is logged and published in lastKeychainError. Emits apiKeyChanged.
    bool setAPIKey(const std::optional<QString> &key);
    // setAPIKey on a worker thread, since an unlock prompt can hold the keyring for seconds.
    // Writes run one after another in the order asked; one still waiting is replaced by a newer.
    // apiKeyWritesFinished follows once none is left.
    void storeAPIKey(const std::optional<QString> &key);
    bool apiKeyWritePending() const { return keyWriteRunning || queuedKey.has_value(); }
    // Resumes once every key write asked for so far has ended; whether the last one held.
    QCoro::Task<bool> apiKeyWritten();

    // What the keyring holds, from the last read or write of the key that nothing newer
    // overtook; unknown before the first read and after one that failed. Never touches the
    // keyring, so views may ask it while painting.
    APIKeyStatus keyStatus() const { return status; }
    // keyStatus(), read from the keyring first (off the GUI thread) while it is unknown.
    QCoro::Task<APIKeyStatus> knownKeyStatus();

    std::optional<QString> loadFromKeychain(const QString &account);
    bool saveToKeychain(const QString &value, const QString &account);
    bool deleteFromKeychain(const QString &account);

    // The last keyring failure as a sentence for the settings and onboarding windows; empty
    // after a keyring call that worked.
    QString lastKeychainError() const { return keychainError; }

    AIModel defaultVoiceModel() const;
    AIModel defaultTransformModel() const;
    // A shortcut's model: the catalogue's model of exactly that id, else the default transform
    // model.
    AIModel transformModel(
        const std::optional<QString> &overrideId, AIModelService &catalogue) const;

signals:
    void defaultVoiceModelIdChanged();
    void defaultTransformModelIdChanged();
    void customTransformPromptChanged();
    void apiKeyChanged();
    void keyStatusChanged();
    void lastKeychainErrorChanged();
    // stored: whether the keyring holds the key last asked for through storeAPIKey.
    void apiKeyWritesFinished(bool stored);

private:
    struct KeyRead
    {
        std::optional<QString> key;
        bool failed = false;
        // keyWritesAsked when the read began.
        quint64 writesBefore = 0;
    };

    // Any thread.
    KeyRead readKey();
    std::optional<QString> loadFromKeychain(const QString &account, bool *failed);
    // A read applies only when no key write was asked for since it began: the write knows better.
    void noteKeyRead(const KeyRead &read);
    void setKeyStatus(const APIKeyStatus &now);
    bool writeAPIKeyNow(const std::optional<QString> &key);
    QFuture<KeyRead> startKeyRead();
    void startKeyWrite();
    void publishKeychainError(const QString &error);
    AIModelService &catalogue() const;

    UserDefaults &defaults;
    APIKeyStore &keyStore;
    AIModelService *modelService;
    QString voiceModelId;
    QString transformModelId;
    std::optional<QString> transformPrompt;
    QString keychainError;
    // Keyring reads still running on the pool; the object waits for them before it goes.
    std::vector<QFuture<KeyRead>> backgroundReads;
    std::weak_ptr<void> keyReadShare;
    QFuture<KeyRead> sharedKeyRead;
    QFutureWatcher<bool> keyWrite;
    bool keyWriteRunning = false;
    std::optional<std::optional<QString>> queuedKey;
    bool lastKeyWriteHeld = true;
    std::optional<QString> writingKey;
    // Key writes asked for so far; a read that began under an older count is stale.
    std::atomic<quint64> keyWritesAsked = 0;
    APIKeyStatus status;
};
