/*
 * Keeps the AI settings in step between memory, the user defaults and the keyring. Model ids and
 * the prompt are loaded once in the constructor and written through by their setters. The API key
 * is fetched from the key store instead, on the calling thread or on the thread pool, and the
 * outcome of reads and writes meets in status. keyWritesAsked orders them: a write raises it
 * first, and a read that began under a lower count may not change the status. Writes asked through
 * storeAPIKey run one at a time, the finish handler of one starting the next.
 */
#include "app/ai/AIConfig.h"

#include "app/ai/AIError.h"
#include "app/ai/AIModelService.h"
#include "app/ai/APIKeyStore.h"
#include "app/ai/ReplyText.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace {
const QString fallbackVoiceModelId = QStringLiteral("google/gemini-3-flash-preview");
const QString fallbackTransformModelId = QStringLiteral("openai/gpt-oss-120b");

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

AIModel resolve(const std::vector<AIModel> &models, const QString &id, const AIModel &fallback)
{
    for (const AIModel &model : models) {
        if (model.id == id) {
            return model;
        }
    }
    return fallback;
}
} // namespace

AIConfig &AIConfig::shared()
{
    static KeyringAPIKeyStore keyring;
    static AIConfig *instance = new AIConfig(UserDefaults::standard(), keyring);
    return *instance;
}

AIConfig::AIConfig(
    UserDefaults &defaults, APIKeyStore &keyStore, AIModelService *catalogue, QObject *parent)
    : QObject(parent), defaults(defaults), keyStore(keyStore), modelService(catalogue)
{
    voiceModelId = defaults.stringValue(defaultVoiceModelIdKey).value_or(fallbackVoiceModelId);
    transformModelId
        = defaults.stringValue(defaultTransformModelIdKey).value_or(fallbackTransformModelId);
    // Written back at once, like every set of this property.
    setCustomTransformPrompt(defaults.stringValue(customTransformPromptKey));
    // Runs on this object's thread, so the status and the queue need no lock. A failed write
    // leaves the status as it was, since the keyring was not seen to change.
    connect(&keyWrite, &QFutureWatcher<bool>::finished, this, [this] {
        keyWriteRunning = false;
        lastKeyWriteHeld = keyWrite.result();
        if (lastKeyWriteHeld) {
            setKeyStatus(APIKeyStatus::of(writingKey));
        }
        emit apiKeyChanged();
        if (queuedKey) {
            startKeyWrite();
        } else {
            emit apiKeyWritesFinished(lastKeyWriteHeld);
        }
    });
}

AIConfig::~AIConfig()
{
    // A read on the pool calls into this object and its key store.
    for (QFuture<KeyRead> &read : backgroundReads) {
        read.waitForFinished();
    }
    // The running write uses this object and its key store too.
    keyWrite.waitForFinished();
}

void AIConfig::setDefaultVoiceModelId(const QString &id)
{
    voiceModelId = id;
    defaults.set(defaultVoiceModelIdKey, id);
    emit defaultVoiceModelIdChanged();
}

void AIConfig::setDefaultTransformModelId(const QString &id)
{
    transformModelId = id;
    defaults.set(defaultTransformModelIdKey, id);
    emit defaultTransformModelIdChanged();
}

void AIConfig::setCustomTransformPrompt(const std::optional<QString> &prompt)
{
    transformPrompt = prompt;
    // None removes the stored entry, while an empty prompt is stored as a prompt of its own.
    if (prompt) {
        defaults.set(customTransformPromptKey, *prompt);
    } else {
        defaults.remove(customTransformPromptKey);
    }
    emit customTransformPromptChanged();
}

AIConfig::KeyRead AIConfig::readKey()
{
    KeyRead read;
    // failed tells a keyring error from an item that is simply absent; both leave key empty.
    read.key = loadFromKeychain(keychainAccountAPIKey, &read.failed);
    if (read.key) {
        // `echo "$KEY" | secret-tool store …` leaves a line break at the end; the item itself
        // stays as the user stored it.
        read.key = read.key->trimmed();
    }
    return read;
}

std::optional<QString> AIConfig::apiKey()
{
    // Taken before the read, so a write asked for meanwhile makes the result stale.
    const quint64 writesBefore = keyWritesAsked;
    KeyRead read = readKey();
    read.writesBefore = writesBefore;
    noteKeyRead(read);
    return read.key;
}

QFuture<AIConfig::KeyRead> AIConfig::startKeyRead()
{
    // Counted on the calling thread, not in the task: a write asked for while the task still waits
    // in the pool must count as newer. A read begun at 3 is ignored once storeAPIKey() has raised
    // the count to 4.
    const quint64 writesBefore = keyWritesAsked;
    QFuture<KeyRead> pending = QtConcurrent::run([this, writesBefore] {
        KeyRead read = readKey();
        read.writesBefore = writesBefore;
        return read;
    });
    // Finished reads are dropped here, so the list the destructor waits on does not grow with
    // every read.
    std::erase_if(backgroundReads, [](const auto &read) { return read.isFinished(); });
    backgroundReads.push_back(pending);
    return pending;
}

std::shared_ptr<void> AIConfig::shareKeyReads()
{
    if (std::shared_ptr<void> held = keyReadShare.lock()) {
        return held;
    }
    // The char is only a token. Its lifetime is what matters: when the last holder lets go,
    // keyReadShare expires and readAPIKey() goes back to one read per call, even though
    // sharedKeyRead is still set.
    auto handle = std::make_shared<char>();
    keyReadShare = handle;
    sharedKeyRead = startKeyRead();
    return handle;
}

QCoro::Task<std::optional<QString>> AIConfig::readAPIKey()
{
    QPointer<AIConfig> self(this);
    const bool sharing = !keyReadShare.expired();
    if (sharing && !sharedKeyRead.isValid()) {
        sharedKeyRead = startKeyRead();
    }
    // The future is copied, so a write that replaces sharedKeyRead during the wait does not
    // disturb this reader.
    QFuture<KeyRead> pending = sharing ? sharedKeyRead : startKeyRead();
    // The object may be gone after the wait; what follows the guarded note uses only the local
    // copy of the read.
    const KeyRead read = co_await pending;
    if (self) {
        // Every reader of a shared read notes it; the status only changes once.
        noteKeyRead(read);
    }
    const std::optional<QString> key = read.key;
    // readKey() trimmed the ends, so this catches characters inside the key, such as a line break
    // between two halves. Throwing lets callers tell an unusable key from an absent one. Only the
    // length is logged.
    if (key && APIKeyStatus::holdsControlCharacter(*key)) {
        Log::line(QStringLiteral(
            "🔴 [AIConfig] The stored API key holds a control character (length %1); not used")
                      .arg(ReplyText::characterCount(*key)));
        throw AIError::invalidAPIKey();
    }
    co_return key;
}

QCoro::Task<APIKeyStatus> AIConfig::knownKeyStatus()
{
    if (status.known()) {
        co_return status;
    }
    QPointer<AIConfig> self(this);
    try {
        // The key itself is not needed: readAPIKey() records the outcome in status through
        // noteKeyRead(). The answer can still be unknown, when the read failed or a write overtook
        // it.
        co_await readAPIKey();
    } catch (...) {
        // A key no request can carry reads as absent; the status already says so.
    }
    co_return self ? self->status : APIKeyStatus::unknown();
}

void AIConfig::noteKeyRead(const KeyRead &read)
{
    // The status belongs to the main thread; a read elsewhere reaches it through readAPIKey.
    if (!MainThread::isCurrent() || read.writesBefore != keyWritesAsked || keyWriteRunning) {
        return;
    }
    // A failed read says nothing about the stored item, so even a known status goes back to
    // unknown.
    setKeyStatus(read.failed ? APIKeyStatus::unknown() : APIKeyStatus::of(read.key));
}

void AIConfig::setKeyStatus(const APIKeyStatus &now)
{
    if (status != now) {
        status = now;
        emit keyStatusChanged();
    }
}

// A keyring failure arrives as no key and an unusable key as an exception; both give false.
QCoro::Task<bool> AIConfig::isAIConfigured()
{
    try {
        const std::optional<QString> key = co_await readAPIKey();
        co_return key && !key->isEmpty();
    } catch (...) {
        co_return false;
    }
}

bool AIConfig::setAPIKey(const std::optional<QString> &key)
{
    // A shared read from before this write must not be handed to later readers.
    sharedKeyRead = {};
    // Raised before the write starts, so reads already under way can no longer set the status,
    // whether or not the write succeeds.
    ++keyWritesAsked;
    const bool stored = writeAPIKeyNow(key);
    if (stored) {
        setKeyStatus(APIKeyStatus::of(key));
    }
    emit apiKeyChanged();
    return stored;
}

void AIConfig::storeAPIKey(const std::optional<QString> &key)
{
    sharedKeyRead = {};
    ++keyWritesAsked;
    // The outer optional says whether a write is waiting, the inner one what to write, none
    // meaning delete. If A is being written and B and then C are asked for, C replaces B and is
    // written once A has ended.
    queuedKey = key;
    if (!keyWriteRunning) {
        startKeyWrite();
    }
}

// queuedKey must hold a request and no other write may be running; storeAPIKey() and the finish
// handler both see to that.
void AIConfig::startKeyWrite()
{
    const std::optional<QString> key = *queuedKey;
    queuedKey.reset();
    // Kept for the finish handler, because queuedKey may hold a newer request by then.
    writingKey = key;
    keyWriteRunning = true;
    QFuture<bool> write = QtConcurrent::run([this, key] { return writeAPIKeyNow(key); });
    keyWrite.setFuture(write);
}

QCoro::Task<bool> AIConfig::apiKeyWritten()
{
    QPointer<AIConfig> self(this);
    // Checked again after each signal, since another write may have been asked for before this
    // resumes.
    while (self && apiKeyWritePending()) {
        co_await qCoro(this, &AIConfig::apiKeyWritesFinished);
    }
    // True as well when storeAPIKey() was never used; setAPIKey() does not touch this result.
    co_return self &&lastKeyWriteHeld;
}

// Runs on the caller's thread in setAPIKey() and on a pool thread in startKeyWrite(), so it leaves
// the status and the signals about the key to them.
bool AIConfig::writeAPIKeyNow(const std::optional<QString> &key)
{
    bool stored = false;
    if (!key || key->isEmpty()) {
        stored = deleteFromKeychain(keychainAccountAPIKey);
    } else if (APIKeyStatus::holdsControlCharacter(*key)) {
        // Would break the Authorization header, and is never a real key.
        Log::line(
            QStringLiteral("🔴 [AIConfig] Refused an API key with control characters (length %1)")
                .arg(key->size()));
        publishKeychainError(QStringLiteral(
            "The API key contains line breaks or other control characters and was not saved."));
    } else {
        stored = saveToKeychain(*key, keychainAccountAPIKey);
    }
    return stored;
}

std::optional<QString> AIConfig::loadFromKeychain(const QString &account)
{
    return loadFromKeychain(account, nullptr);
}

std::optional<QString> AIConfig::loadFromKeychain(const QString &account, bool *failed)
{
    try {
        std::optional<QString> key = keyStore.read(keychainService, account);
        // An empty error clears the message of an earlier failure.
        publishKeychainError(QString());
        return key;
    } catch (const std::exception &error) {
        Log::line(QStringLiteral("🔴 [AIConfig] Could not read the API key from the keyring: ")
            + describe(error));
        publishKeychainError(
            QStringLiteral("Could not read the API key from the keyring: ") + describe(error));
        // Only ever set to true, so the caller must start it as false.
        if (failed) {
            *failed = true;
        }
        return std::nullopt;
    }
}

bool AIConfig::saveToKeychain(const QString &value, const QString &account)
{
    try {
        keyStore.write(keychainService, account, value);
        publishKeychainError(QString());
        return true;
    } catch (const std::exception &error) {
        Log::line(
            QStringLiteral("🔴 [AIConfig] Could not save the API key (length %1) to the keyring: ")
                .arg(value.size())
            + describe(error));
        publishKeychainError(
            QStringLiteral("Could not save the API key to the keyring: ") + describe(error));
        return false;
    }
}

bool AIConfig::deleteFromKeychain(const QString &account)
{
    try {
        keyStore.remove(keychainService, account);
        publishKeychainError(QString());
        return true;
    } catch (const std::exception &error) {
        Log::line(QStringLiteral("🔴 [AIConfig] Could not remove the API key from the keyring: ")
            + describe(error));
        publishKeychainError(
            QStringLiteral("Could not remove the API key from the keyring: ") + describe(error));
        return false;
    }
}

void AIConfig::publishKeychainError(const QString &error)
{
    // Reads may come from any thread; the property changes on the main thread.
    auto apply = [this, error] {
        // The comparison is part of the posted work, so keychainError is compared and changed on
        // the main thread only.
        if (keychainError != error) {
            keychainError = error;
            emit lastKeychainErrorChanged();
        }
    };
    if (MainThread::isCurrent()) {
        apply();
    } else {
        MainThread::post(apply, this);
    }
}

AIModelService &AIConfig::catalogue() const
{
    // The shared service is looked up at use, not at construction.
    return modelService ? *modelService : AIModelService::shared();
}

AIModel AIConfig::defaultVoiceModel() const
{
    // Two fallbacks apply: the constructor supplies an id when none was saved, and this supplies a
    // model when the catalogue lacks that id. The saved id stays, so the choice takes effect again
    // once the catalogue lists it.
    return resolve(catalogue().availableModels(), voiceModelId, AIModel::fallbackVoiceModel());
}

AIModel AIConfig::defaultTransformModel() const
{
    return resolve(
        catalogue().availableModels(), transformModelId, AIModel::fallbackTransformModel());
}

AIModel AIConfig::transformModel(
    const std::optional<QString> &overrideId, AIModelService &models) const
{
    // The override is sought in the given models, the default in this object's own catalogue.
    if (overrideId) {
        for (const AIModel &available : models.availableModels()) {
            if (available.id == *overrideId) {
                return available;
            }
        }
    }
    return defaultTransformModel();
}
