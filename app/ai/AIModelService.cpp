/*
 * Keeps the list of AI models, refreshed over HTTP and stored in UserDefaults between runs. The
 * constructor fills the list from the cache or, failing that, from the built-in models, so there
 * is something to offer before the first fetch. refreshModels() fetches, stores and publishes a
 * new list, and refreshModelsIfNeeded() does so only when the stored timestamp is missing or too
 * old. The voice and transform lists are filtered from the current list on each call. Signals
 * report changes of the list, the loading flag and the last error.
 */
#include "app/ai/AIModelService.h"

#include "app/ai/AIHTTPClient.h"
#include "app/ai/DecodingError.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/ai/OpenRouterRecords.h"
#include "app/ai/OpenRouterRequests.h"
#include "app/ai/ReplyText.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"

namespace {
std::vector<AIModel> builtInModels()
{
    return {AIModel::fallbackVoiceModel(), AIModel::fallbackTransformModel()};
}

// Either parameter is enough. A model whose parameter list is empty fails, and so appears in
// neither filtered list.
bool takesStructuredAnswers(const AIModel &model)
{
    return model.supportedParameters.contains(QStringLiteral("response_format"))
        || model.supportedParameters.contains(QStringLiteral("structured_outputs"));
}

// Throws AIError for a reply it cannot accept and lets transport, decoding and cancellation
// exceptions through; refreshModels() sorts those out.
QCoro::Task<std::vector<AIModel>> fetchModels(QString baseURL, std::optional<QString> apiKey,
    double timeoutSeconds, CancellationTokenPtr token)
{
    // Named arguments, not temporaries: GCC 12 mishandles converted temporaries in co_await.
    QNetworkRequest request = OpenRouterRequests::modelList(baseURL, apiKey, timeoutSeconds);
    const QByteArray verb = QByteArrayLiteral("GET");
    const QByteArray noBody;
    const HTTPResponse response = co_await AIHTTPClient::send(
        std::move(request), verb, noBody, token, AIHTTPClient::modelListLimits);
    if (!response.isHTTP) {
        throw AIError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    // Tested ahead of the general case so that a rejected key gets its own message. Any other
    // status but 200, even 204, becomes a server error.
    if (response.statusCode == 401) {
        throw AIError::invalidAPIKey();
    }
    if (response.statusCode != 200) {
        throw AIError::serverError(
            response.statusCode, OpenRouterProvider::serverErrorText(response.body));
    }
    const OpenRouterModelsResponse list = OpenRouterModelsResponse::decode(response.body);
    std::vector<AIModel> models;
    models.reserve(list.data.size());
    for (const OpenRouterModel &model : list.data) {
        models.push_back(AIModel::fromOpenRouterModel(model));
    }
    co_return models;
}
} // namespace

AIModelService &AIModelService::shared()
{
    // Created on first use and never deleted, so no destructor runs at program exit. The base URL
    // is read once, at that moment.
    static AIModelService *instance
        = new AIModelService(UserDefaults::standard(), AIServiceSettings::baseURL());
    return *instance;
}

AIModelService::AIModelService(UserDefaults &defaults, QString baseURL, QObject *parent)
    : QObject(parent), defaults(defaults), base(std::move(baseURL))
{
    modelList = loadFromCache();
}

QCoro::Task<std::vector<AIModel>> AIModelService::refreshModels(
    std::optional<QString> apiKey, CancellationTokenPtr token)
{
    setLoading(true);
    // Clears the error of the previous attempt, so a cancelled refresh ends with none set.
    setLastError(std::nullopt);
    // Queued, as the flag is cleared after the caller has its answer.
    auto finish = [this] { MainThread::post([this] { setLoading(false); }, this); };
    std::exception_ptr failure;
    try {
        std::vector<AIModel> models = co_await fetchModels(base, apiKey, timeoutSeconds, token);
        // The cache and modelList are both updated before the signal, so a slot that calls
        // availableModels() already gets the new list.
        saveToCache(models);
        modelList = models;
        emit modelsChanged();
        finish();
        co_return models;
    } catch (const CancelledError &) {
        finish();
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<AIError> published;
    try {
        std::rethrow_exception(failure);
    } catch (const AIError &e) {
        // An AIError is published as it is; anything else, such as a failed transfer or an
        // unreadable list, is wrapped as networkError with its description kept.
        published = e;
    } catch (...) {
        published = AIError::networkError(failure);
    }
    setLastError(published);
    finish();
    // The caller gets the same error that was just published. With this, failures leave here only
    // as CancelledError or AIError, which is why the two handlers in refreshModelsIfNeeded()
    // suffice.
    throw *published;
}

QCoro::Task<void> AIModelService::refreshModelsIfNeeded(
    std::optional<QString> apiKey, CancellationTokenPtr token)
{
    if (!isCacheExpired()) {
        co_return;
    }
    try {
        co_await refreshModels(apiKey, token);
    } catch (const CancelledError &) {
        throw;
    } catch (const AIError &e) {
        Log::line(QStringLiteral("[AIModelService] Failed to refresh models: ")
            + ReplyText::logExcerpt(e.message()));
    }
}

std::vector<AIModel> AIModelService::availableModels()
{
    // The list is empty only after a refresh that returned no models. That refresh stored "[]",
    // which loadFromCache() discards along with its timestamp, so the built-in models come back
    // and the cache counts as expired.
    if (!modelList.empty()) {
        return modelList;
    }
    return loadFromCache();
}

std::vector<AIModel> AIModelService::voiceModels()
{
    std::vector<AIModel> result;
    for (const AIModel &model : availableModels()) {
        if (model.inputModalities.contains(QStringLiteral("audio"))
            && takesStructuredAnswers(model)) {
            result.push_back(model);
        }
    }
    return result;
}

// A model can be in both lists: the built-in voice model takes text as well as audio, so it passes
// here too.
std::vector<AIModel> AIModelService::transformModels()
{
    std::vector<AIModel> result;
    for (const AIModel &model : availableModels()) {
        if (model.inputModalities.contains(QStringLiteral("text"))
            && takesStructuredAnswers(model)) {
            result.push_back(model);
        }
    }
    return result;
}

bool AIModelService::isCacheExpired() const
{
    const std::optional<QDateTime> stored = defaults.dateValue(cacheTimestampKey);
    if (!stored) {
        return true;
    }
    const qint64 elapsedMs = stored->msecsTo(Clock::shared().now());
    // Positive when the timestamp lies in the past. An age of exactly cacheValidityDuration
    // seconds still counts as fresh.
    return double(elapsedMs) / 1000.0 > cacheValidityDuration;
}

void AIModelService::saveToCache(const std::vector<AIModel> &models)
{
    // The list and its time belong together: isCacheExpired() looks at the timestamp alone and
    // takes it as the age of the list.
    defaults.set(cacheKey, AIModel::encodeList(models));
    defaults.set(cacheTimestampKey, Clock::shared().now());
}

std::vector<AIModel> AIModelService::loadFromCache()
{
    const std::optional<QByteArray> data = defaults.dataValue(cacheKey);
    if (!data) {
        return builtInModels();
    }
    std::vector<AIModel> models;
    try {
        models = AIModel::decodeList(*data);
    } catch (const DecodingError &e) {
        Log::line(
            QStringLiteral("[AIModelService] Failed to decode cached models: ") + e.description());
        return builtInModels();
    }
    // One model with parameters is enough to keep the list. If none has any,
    // takesStructuredAnswers() would reject every model and both filtered lists would be empty. An
    // empty stored list also ends here.
    const bool anyParameters = std::any_of(models.begin(), models.end(),
        [](const AIModel &m) { return !m.supportedParameters.isEmpty(); });
    if (!anyParameters) {
        Log::line(
            QStringLiteral("[AIModelService] Cache missing supportedParameters, invalidating..."));
        defaults.remove(cacheKey);
        // Removing the timestamp too makes isCacheExpired() true, so the next
        // refreshModelsIfNeeded() fetches a new list.
        defaults.remove(cacheTimestampKey);
        return builtInModels();
    }
    return models;
}

void AIModelService::setLoading(bool value)
{
    // Signals only a real change, unlike setLastError(), which signals on every call, even when
    // none replaces none.
    if (loading != value) {
        loading = value;
        emit isLoadingChanged();
    }
}

void AIModelService::setLastError(std::optional<AIError> value)
{
    error = std::move(value);
    emit lastErrorChanged();
}
