#pragma once

#include "app/ai/AIError.h"
#include "app/ai/AIModel.h"
#include "app/ai/AIServiceSettings.h"
#include "platform/core/CancellationToken.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class UserDefaults;

// The catalogue of the service's models: fetched on request, cached in the user defaults with
// the time of storing, and filtered for voice and transform use. Main thread only.
class AIModelService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    static inline const QString cacheKey = QStringLiteral("ai.cachedModels");
    static inline const QString cacheTimestampKey = QStringLiteral("ai.modelsCacheTimestamp");
    static constexpr double cacheValidityDuration = 86400;

    // Over UserDefaults::standard() and AIServiceSettings::baseURL().
    static AIModelService &shared();

    // Reads the cache at once. defaults must outlive the object.
    AIModelService(UserDefaults &defaults, QString baseURL, QObject *parent = nullptr);

    const std::vector<AIModel> &models() const { return modelList; }
    bool isLoading() const { return loading; }
    const std::optional<AIError> &lastError() const { return error; }

    // Fetches the list (without Authorization when the key is absent or empty), caches and
    // publishes it. Every failure is an AIError, published in lastError: statuses as the model
    // list maps them, transport and decoding failures wrapped in networkError. CancelledError
    // when the token fires (nothing published).
    QCoro::Task<std::vector<AIModel>> refreshModels(
        std::optional<QString> apiKey, CancellationTokenPtr token = {});
    // Refreshes only when the cache has expired; logs a failure and never throws one.
    QCoro::Task<void> refreshModelsIfNeeded(
        std::optional<QString> apiKey, CancellationTokenPtr token = {});

    std::vector<AIModel> availableModels();
    // Take audio and support a structured answer.
    std::vector<AIModel> voiceModels();
    // Take text and support a structured answer.
    std::vector<AIModel> transformModels();
    // True without a stored timestamp, or when it is more than 86400 s old.
    bool isCacheExpired() const;

    void saveToCache(const std::vector<AIModel> &models);
    std::vector<AIModel> loadFromCache();

    QString baseURL() const { return base; }
    // Tests only: the timeout of the model-list request, 60 s otherwise.
    void setRequestTimeout(double seconds) { timeoutSeconds = seconds; }

signals:
    void modelsChanged();
    void isLoadingChanged();
    void lastErrorChanged();

private:
    void setLoading(bool value);
    void setLastError(std::optional<AIError> value);

    UserDefaults &defaults;
    QString base;
    double timeoutSeconds = AIServiceSettings::requestTimeout;
    std::vector<AIModel> modelList;
    bool loading = false;
    std::optional<AIError> error;
};
