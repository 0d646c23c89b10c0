#pragma once

#include "app/ai/AIHTTPClient.h"
#include "app/ai/AIProvider.h"
#include "app/ai/AIServiceSettings.h"

class AIConfig;

// The client of the AI service: transcriptions, transforms and the key check, each request
// through the retry routine. The key is read from the AI settings once per call.
class OpenRouterProvider : public AIProvider
{
public:
    struct TranscriptionInput
    {
        QByteArray audioData;
        QString dictionary;
        QString instructions;
        std::optional<QString> focusedApp;
        AIModel model;
    };
    struct TransformInput
    {
        QString prompt;
        AIModel model;
        std::optional<QString> systemPrompt;
    };

    OpenRouterProvider(QString name, QString baseURL, AIConfig &config, int maxRetries = 3,
        double requestTimeout = AIServiceSettings::requestTimeout);

    QString name() const override { return providerName; }
    QCoro::Task<QString> transcribe(QByteArray audioData, QString dictionary, QString instructions,
        std::optional<QString> focusedApp, AIModel model, CancellationTokenPtr token = {},
        RequestDeadlinePtr deadline = {}) override;
    QCoro::Task<QString> transform(QString prompt, AIModel model,
        std::optional<QString> systemPrompt, CancellationTokenPtr token = {},
        RequestDeadlinePtr deadline = {}) override;
    // GET base + "/key": true on 200 with a key record, false on 401; any other status throws
    // its AIError, so an outage never reads as a wrong key.
    QCoro::Task<bool> validateAPIKey(CancellationTokenPtr token = {}) override;
    // The same check for a key that is not stored yet (the onboarding checks what was typed).
    QCoro::Task<bool> validateAPIKey(QString apiKey, CancellationTokenPtr token = {});

    // One attempt each; what the retry routine repeats.
    virtual QCoro::Task<QString> sendTranscriptionRequest(TranscriptionInput input, QString apiKey,
        CancellationTokenPtr token, RequestDeadlinePtr deadline = {});
    virtual QCoro::Task<QString> sendTransformRequest(TransformInput input, QString apiKey,
        CancellationTokenPtr token, RequestDeadlinePtr deadline = {});

    // Throws the AIError of a status other than 200. retryAfter: the reply's Retry-After in
    // seconds, the wait of a 429 (5 s without one).
    void checkHTTPStatus(
        int status, const QByteArray &body, std::optional<double> retryAfter = std::nullopt) const;
    // What a server error shows of its body: the service's error.message when the body is an
    // error record, the text of a body that is no JSON at all, else nothing (never raw JSON).
    static std::optional<QString> serverErrorText(const QByteArray &body);
    QString parseTranscriptionResponse(const QByteArray &body, const HTTPResponse &response) const;
    QString parseTransformResponse(const QByteArray &body, const HTTPResponse &response) const;

    QString baseURL() const { return base; }
    int maxRetries() const { return attempts; }
    double requestTimeout() const { return timeoutSeconds; }

private:
    QString providerName;
    QString base;
    AIConfig &config;
    int attempts;
    double timeoutSeconds;
};
