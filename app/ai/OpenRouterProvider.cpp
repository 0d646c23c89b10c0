#include "app/ai/OpenRouterProvider.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/DecodingError.h"
#include "app/ai/OpenRouterRecords.h"
#include "app/ai/OpenRouterRequests.h"
#include "app/ai/ReplyText.h"
#include "app/ai/Retry.h"
#include "app/ai/TranscriptionPrompt.h"
#include "app/ai/TransportError.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {
const QByteArray post = QByteArrayLiteral("POST");
const QByteArray get = QByteArrayLiteral("GET");
const QByteArray noBody;

qint64 since(qint64 start)
{
    return Clock::shared().elapsedMs() - start;
}

std::optional<QJsonObject> jsonObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// The inside of an answer that is one fenced code block (``` or ```json), else none.
std::optional<QString> fencedBlock(const QString &content)
{
    const QString text = content.trimmed();
    const QString fence = QStringLiteral("```");
    if (text.size() < 6 || !text.startsWith(fence) || !text.endsWith(fence)) {
        return std::nullopt;
    }
    QString inner = text.mid(3, text.size() - 6);
    const qsizetype newline = inner.indexOf(QLatin1Char('\n'));
    if (newline >= 0) {
        const QString tag = inner.left(newline).trimmed();
        if (!tag.isEmpty() && tag.compare(QLatin1String("json"), Qt::CaseInsensitive) != 0) {
            return std::nullopt;
        }
        inner = inner.mid(newline + 1);
    } else if (inner.startsWith(QLatin1String("json"), Qt::CaseInsensitive)) {
        inner = inner.mid(4);
    }
    if (inner.contains(fence)) {
        return std::nullopt;
    }
    return inner;
}

// The schema object holding a string under key: the answer itself, or the one fenced block it
// consists of. Models sometimes fence their JSON; the fences must not reach the user's text.
std::optional<QJsonObject> structuredAnswer(const QString &content, const QString &key)
{
    for (const std::optional<QString> &candidate :
        {std::optional<QString>(content), fencedBlock(content)}) {
        if (!candidate) {
            continue;
        }
        if (auto object = jsonObject(*candidate); object && object->value(key).isString()) {
            return object;
        }
    }
    return std::nullopt;
}

// Steps shared by both readers: an HTTP reply, status 200, a decodable body, a first choice.
std::optional<QString> answerContent(
    const OpenRouterProvider &provider, const QByteArray &body, const HTTPResponse &response)
{
    if (!response.isHTTP) {
        throw AIError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    provider.checkHTTPStatus(response.statusCode, body, response.retryAfter);
    OpenRouterChatResponse chat;
    try {
        chat = OpenRouterChatResponse::decode(body);
    } catch (const DecodingError &error) {
        // Not the service's answer (a proxy page, a cut or malformed body): no network fault.
        throw AIError::invalidResponse(error.description());
    }
    if (chat.choices.empty()) {
        throw AIError::emptyResponse();
    }
    return chat.choices.front().message.content;
}

QString quotedList(const QStringList &items)
{
    QStringList quoted;
    for (const QString &item : items) {
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// One chat-completion exchange. A reply over the size cap is no answer the client can read: an
// invalid response, not a network fault, and not worth another attempt.
QCoro::Task<HTTPResponse> sendChat(QNetworkRequest request, QByteArray body,
    CancellationTokenPtr token, RequestDeadlinePtr deadline)
{
    try {
        co_return co_await AIHTTPClient::send(std::move(request), post, std::move(body), token,
            AIHTTPClient::chatCompletionLimits, deadline);
    } catch (const TransportError &error) {
        if (error.code() == QNetworkReply::UnknownContentError) {
            throw AIError::invalidResponse(error.description());
        }
        throw;
    }
}

void logMetrics(const HTTPResponse &response)
{
    // Qt reports no DNS, connect or TLS timings, nor connection reuse: they count as absent.
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] HTTP Metrics Breakdown:"));
    Log::line(QStringLiteral("🟣   DNS lookup: 0ms"));
    Log::line(QStringLiteral("🟣   TCP connect: 0ms (includes TLS: 0ms)"));
    Log::line(
        QStringLiteral("🟣   Request send: %1ms").arg(response.requestEndAt - response.sentAt));
    Log::line(QStringLiteral("🟣   Server processing (TTFB): %1ms")
                  .arg(std::max<qint64>(0, response.responseStartAt - response.requestEndAt)));
    Log::line(QStringLiteral("🟣   Response download: %1ms")
                  .arg(response.responseEndAt - response.responseStartAt));
    Log::line(QStringLiteral("🟣   Connection reused: false"));
    Log::line(QStringLiteral("🟣   Protocol: %1")
                  .arg(response.http2 ? QStringLiteral("h2") : QStringLiteral("http/1.1")));
}
} // namespace

OpenRouterProvider::OpenRouterProvider(
    QString name, QString baseURL, AIConfig &config, int maxRetries, double requestTimeout)
    : providerName(std::move(name))
    , base(std::move(baseURL))
    , config(config)
    , attempts(maxRetries)
    , timeoutSeconds(requestTimeout)
{
}

QCoro::Task<QString> OpenRouterProvider::transcribe(QByteArray audioData, QString dictionary,
    QString instructions, std::optional<QString> focusedApp, AIModel model,
    CancellationTokenPtr token, RequestDeadlinePtr deadline)
{
    if (!deadline) {
        deadline = RequestDeadline::create();
    }
    const std::optional<QString> key = co_await config.readAPIKey();
    if (!key || key->isEmpty()) {
        throw AIError::noAPIKey();
    }
    TranscriptionInput input {std::move(audioData), std::move(dictionary), std::move(instructions),
        std::move(focusedApp), std::move(model)};
    // A named operation, not a temporary: GCC 12 destroys a converted temporary argument of a
    // coroutine called inside co_await twice.
    std::function<QCoro::Task<QString>()> attempt = [this, input, apiKey = *key, token, deadline] {
        return sendTranscriptionRequest(input, apiKey, token, deadline);
    };
    co_return co_await withRetry<QString>(attempts, std::move(attempt), token, deadline);
}

QCoro::Task<QString> OpenRouterProvider::sendTranscriptionRequest(TranscriptionInput input,
    QString apiKey, CancellationTokenPtr token, RequestDeadlinePtr deadline)
{
    const QByteArray audioBase64 = input.audioData.toBase64();
    const QByteArray body = OpenRouterRequests::transcriptionBody(
        input.model.id, buildTranscriptionSystemPrompt(input.dictionary), audioBase64);
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] Transcription Request:"));
    Log::line(QStringLiteral("🟣   Model: ") + input.model.id);
    Log::line(QStringLiteral("🟣   Audio size: %1 bytes").arg(input.audioData.size()));
    Log::line(QStringLiteral("🟣   Audio base64 length: %1 chars").arg(audioBase64.size()));

    QNetworkRequest request = OpenRouterRequests::chatCompletion(base, apiKey, timeoutSeconds);
    const HTTPResponse response = co_await sendChat(std::move(request), body, token, deadline);
    if (response.isHTTP) {
        Log::line(QStringLiteral("🟣 [OpenRouterProvider] Transcription Response - HTTP %1")
                      .arg(response.statusCode));
        if (response.statusCode != 200) {
            const std::optional<QString> text = ReplyText::utf8(response.body);
            Log::line(QStringLiteral("🟣 [OpenRouterProvider] Error response: ")
                + (text ? ReplyText::logExcerpt(*text) : QStringLiteral("<non-utf8>")));
        }
    }
    co_return parseTranscriptionResponse(response.body, response);
}

QCoro::Task<QString> OpenRouterProvider::transform(QString prompt, AIModel model,
    std::optional<QString> systemPrompt, CancellationTokenPtr token, RequestDeadlinePtr deadline)
{
    const qint64 start = Clock::shared().elapsedMs();
    if (!deadline) {
        deadline = RequestDeadline::create();
    }
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] transform() entry"));
    const std::optional<QString> key = co_await config.readAPIKey();
    if (!key || key->isEmpty()) {
        throw AIError::noAPIKey();
    }
    Log::line(QStringLiteral("🔑 [OpenRouterProvider] Transform - API key length: %1")
                  .arg(ReplyText::characterCount(*key)));
    TransformInput input {std::move(prompt), std::move(model), std::move(systemPrompt)};
    // A named operation, not a temporary: GCC 12 destroys a converted temporary argument of a
    // coroutine called inside co_await twice.
    std::function<QCoro::Task<QString>()> attempt = [this, input, apiKey = *key, token, deadline] {
        return sendTransformRequest(input, apiKey, token, deadline);
    };
    const QString result
        = co_await withRetry<QString>(attempts, std::move(attempt), token, deadline);
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] transform() exit [Total: %1ms]")
                  .arg(since(start)));
    co_return result;
}

QCoro::Task<QString> OpenRouterProvider::sendTransformRequest(
    TransformInput input, QString apiKey, CancellationTokenPtr token, RequestDeadlinePtr deadline)
{
    const qint64 start = Clock::shared().elapsedMs();
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] sendTransformRequest() entry"));
    const QByteArray body
        = OpenRouterRequests::transformBody(input.model.id, input.prompt, input.systemPrompt);
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] Transform Request built in %1ms:")
                  .arg(since(start)));
    Log::line(QStringLiteral("🟣   Model: ") + input.model.id);
    Log::line(QStringLiteral("🟣   Prompt length: %1 chars")
                  .arg(ReplyText::characterCount(input.prompt)));
    Log::line(QStringLiteral("🟣   Body size: %1 bytes").arg(body.size()));

    const qint64 sent = Clock::shared().elapsedMs();
    QNetworkRequest request = OpenRouterRequests::chatCompletion(base, apiKey, timeoutSeconds);
    const HTTPResponse response = co_await sendChat(std::move(request), body, token, deadline);
    logMetrics(response);
    Log::line(QStringLiteral(
        "🟣 [OpenRouterProvider] HTTP request completed in %1ms, response size: %2 bytes")
                  .arg(since(sent))
                  .arg(response.body.size()));
    const QString result = parseTransformResponse(response.body, response);
    Log::line(QStringLiteral("🟣 [OpenRouterProvider] sendTransformRequest() exit [Total: %1ms]")
                  .arg(since(start)));
    co_return result;
}

QCoro::Task<bool> OpenRouterProvider::validateAPIKey(CancellationTokenPtr token)
{
    std::optional<QString> key;
    try {
        key = co_await config.readAPIKey();
    } catch (const AIError &error) {
        if (error.kind() != AIError::Kind::invalidAPIKey) {
            throw;
        }
        co_return false;
    }
    if (!key) {
        co_return false;
    }
    co_return co_await validateAPIKey(*key, std::move(token));
}

QCoro::Task<bool> OpenRouterProvider::validateAPIKey(QString apiKey, CancellationTokenPtr token)
{
    if (apiKey.isEmpty()) {
        co_return false;
    }
    Log::line(QStringLiteral("🔑 [OpenRouterProvider] Validate - API key length: %1")
                  .arg(ReplyText::characterCount(apiKey)));
    QNetworkRequest request = OpenRouterRequests::keyCheck(base, apiKey, timeoutSeconds);
    const HTTPResponse response = co_await AIHTTPClient::send(
        std::move(request), get, noBody, token, AIHTTPClient::keyCheckLimits);
    if (!response.isHTTP) {
        throw AIError::invalidResponse(QStringLiteral("Not an HTTP response"));
    }
    if (response.statusCode == 401) {
        co_return false;
    }
    checkHTTPStatus(response.statusCode, response.body);
    // A 200 that is not the key record (a captive portal, a proxy page) proves nothing either way.
    if (!jsonObject(QString::fromUtf8(response.body))
             .value_or(QJsonObject {})
             .contains(QStringLiteral("data"))) {
        throw AIError::invalidResponse(QStringLiteral("Unexpected reply to the key check"));
    }
    co_return true;
}

std::optional<QString> OpenRouterProvider::serverErrorText(const QByteArray &body)
{
    if (const std::optional<OpenRouterErrorResponse> record
        = OpenRouterErrorResponse::tryDecode(body)) {
        return record->error.message;
    }
    QJsonParseError parseError;
    QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        return std::nullopt;
    }
    return ReplyText::utf8(body);
}

void OpenRouterProvider::checkHTTPStatus(
    int status, const QByteArray &body, std::optional<double> retryAfter) const
{
    if (status == 200) {
        return;
    }
    if (status == 400 || status == 401 || status == 404 || status == 429) {
        const std::optional<OpenRouterErrorResponse> record
            = OpenRouterErrorResponse::tryDecode(body);
        const std::optional<QString> message
            = record ? std::optional<QString>(record->error.message) : std::nullopt;
        switch (status) {
        case 400:
            if (message) {
                Log::line(QStringLiteral("🔴 [OpenRouterProvider] 400 Bad Request: ") + *message);
            }
            throw AIError::invalidResponse(message.value_or(QStringLiteral("Bad request")));
        case 401:
            if (message) {
                Log::line(QStringLiteral("🔴 [OpenRouterProvider] 401 Error: ") + *message);
            }
            throw AIError::invalidAPIKey();
        case 404:
            if (message) {
                Log::line(QStringLiteral("🔴 [OpenRouterProvider] 404 Not Found: ") + *message);
            }
            throw AIError::modelNotAvailable(message.value_or(QStringLiteral("Unknown model")));
        default:
            if (message) {
                Log::line(QStringLiteral("🔴 [OpenRouterProvider] 429 Rate Limited: ") + *message);
            }
            // The service's Retry-After when it sends one, so no attempt comes before it.
            throw AIError::rateLimited(retryAfter.value_or(5.0));
        }
    }
    const std::optional<QString> text = ReplyText::utf8(body);
    Log::line(QStringLiteral("🔴 [OpenRouterProvider] Error %1: ").arg(status)
        + (text ? ReplyText::logExcerpt(*text) : QStringLiteral("unknown")));
    throw AIError::serverError(status, serverErrorText(body));
}

QString OpenRouterProvider::parseTranscriptionResponse(
    const QByteArray &body, const HTTPResponse &response) const
{
    const std::optional<QString> content = answerContent(*this, body, response);
    if (!content || content->isEmpty()) {
        throw AIError::emptyResponse();
    }
    const std::optional<QJsonObject> answer
        = structuredAnswer(*content, OpenRouterRequests::transcriptionAnswerKey);
    if (!answer) {
        Log::line(
            QStringLiteral("⚠️ [OpenRouterProvider] Could not parse structured transcription "
                           "output, using raw content"));
        return *content;
    }
    const QJsonValue language = answer->value(QStringLiteral("audio_language"));
    if (language.isString()) {
        Log::line(
            QStringLiteral("🟣 [OpenRouterProvider] Detected language: ") + language.toString());
    }
    const QJsonValue problems = answer->value(QStringLiteral("audio_problems_list"));
    if (problems.isArray() && !problems.toArray().isEmpty()) {
        QStringList list;
        bool allText = true;
        for (const QJsonValue &item : problems.toArray()) {
            allText = allText && item.isString();
            list.append(item.toString());
        }
        if (allText) {
            Log::line(
                QStringLiteral("🟣 [OpenRouterProvider] Audio problems: ") + quotedList(list));
        }
    }
    return answer->value(OpenRouterRequests::transcriptionAnswerKey).toString();
}

QString OpenRouterProvider::parseTransformResponse(
    const QByteArray &body, const HTTPResponse &response) const
{
    const qint64 start = Clock::shared().elapsedMs();
    const std::optional<QString> content = answerContent(*this, body, response);
    if (!content) {
        throw AIError::emptyResponse();
    }
    const std::optional<QJsonObject> answer
        = structuredAnswer(*content, OpenRouterRequests::transformAnswerKey);
    if (!answer) {
        Log::line(QStringLiteral(
            "⚠️ [OpenRouterProvider] Could not parse structured output, using raw content"));
        return *content;
    }
    const QString result = answer->value(OpenRouterRequests::transformAnswerKey).toString();
    Log::line(
        QStringLiteral("🟣 [OpenRouterProvider] Response parsed in %1ms, result length: %2 chars")
            .arg(since(start))
            .arg(ReplyText::characterCount(result)));
    return result;
}
