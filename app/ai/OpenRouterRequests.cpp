/*
 * Builds the outgoing side of the service's HTTP calls as pure functions of their arguments and
 * the application's settings; nothing is sent here. A completion needs two parts made separately:
 * a body from transcriptionBody() or transformBody(), and a request from chatCompletion() to post
 * it with. Both bodies demand a JSON answer with a single string property, whose name comes from
 * the answer key constants in the header, so whoever parses the answer must look under the same
 * constant.
 */
#include "app/ai/OpenRouterRequests.h"

#include "app/ai/AIServiceSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {
// Describes an answer object with exactly one string property, such as {"result": "..."}. Strict
// mode expects each property to be listed as required and additional ones to be forbidden, so
// those two entries belong with the "strict" flag below.
QJsonObject answerSchema(const QString &name, const QString &property, const QString &description)
{
    const QJsonObject schema {
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
            QJsonObject {{property,
                QJsonObject {{QStringLiteral("type"), QStringLiteral("string")},
                    {QStringLiteral("description"), description}}}}},
        {QStringLiteral("required"), QJsonArray {property}},
        {QStringLiteral("additionalProperties"), false},
    };
    return QJsonObject {
        {QStringLiteral("type"), QStringLiteral("json_schema")},
        {QStringLiteral("json_schema"),
            QJsonObject {{QStringLiteral("name"), name}, {QStringLiteral("strict"), true},
                {QStringLiteral("schema"), schema}}},
    };
}

// The content is a QJsonValue because it takes two shapes: a plain string for prompts, and an
// array of parts when audio goes along with text.
QJsonObject message(const QString &role, const QJsonValue &content)
{
    return QJsonObject {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

QNetworkRequest request(const QString &address, double timeoutSeconds)
{
    QNetworkRequest request {QUrl(address)};
    // Qt takes whole milliseconds, so 2.5 s becomes 2500. The limit is on time without any data
    // moving, not on the total length of the request, and a value that truncates to 0 turns it
    // off.
    request.setTransferTimeout(int(timeoutSeconds * 1000.0));
    // A redirect to another host must not carry the key along.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// The key is used as given, without trimming: "abc" becomes "Bearer abc".
QByteArray bearer(const QString &apiKey)
{
    return QByteArrayLiteral("Bearer ") + apiKey.toUtf8();
}

// Called after the other headers are set, which keeps these two last in the order the header file
// promises.
void addClientHeaders(QNetworkRequest &request)
{
    request.setRawHeader("HTTP-Referer", AIServiceSettings::productURL().toUtf8());
    request.setRawHeader("X-Title", AIServiceSettings::applicationTitle().toUtf8());
}
} // namespace

QJsonObject OpenRouterRequests::transcriptionSchema()
{
    return answerSchema(QStringLiteral("transcription_result"), transcriptionAnswerKey,
        QStringLiteral("The final transcription after cleanup"));
}

QJsonObject OpenRouterRequests::transformSchema()
{
    return answerSchema(QStringLiteral("ai_transform"), transformAnswerKey,
        QStringLiteral("The result of the AI transformation based on the user prompt."));
}

// The audio must already be base64 text; nothing is encoded here. Base64 is pure ASCII, so
// fromLatin1() carries it over unchanged.
QByteArray OpenRouterRequests::transcriptionBody(
    const QString &modelId, const QString &systemPrompt, const QByteArray &audioBase64)
{
    const QJsonArray userContent {
        QJsonObject {{QStringLiteral("type"), QStringLiteral("text")},
            {QStringLiteral("text"), QStringLiteral("Transcribe this audio recording:")}},
        QJsonObject {{QStringLiteral("type"), QStringLiteral("input_audio")},
            {QStringLiteral("input_audio"),
                QJsonObject {{QStringLiteral("data"), QString::fromLatin1(audioBase64)},
                    // Always "wav", whatever container the bytes are in.
                    {QStringLiteral("format"), QStringLiteral("wav")}}}},
    };
    // QJsonObject sorts its keys, so the order written here doesn't affect the bytes sent. With
    // "stream" off the reply comes as one JSON document, which OpenRouterChatResponse::decode()
    // needs because it parses the body whole.
    const QJsonObject body {
        {QStringLiteral("model"), modelId},
        {QStringLiteral("messages"),
            QJsonArray {message(QStringLiteral("system"), systemPrompt),
                message(QStringLiteral("user"), userContent)}},
        {QStringLiteral("reasoning"),
            QJsonObject {{QStringLiteral("effort"), QStringLiteral("low")}}},
        {QStringLiteral("provider"),
            QJsonObject {{QStringLiteral("sort"), QStringLiteral("latency")}}},
        {QStringLiteral("temperature"), 0},
        {QStringLiteral("stream"), false},
        {QStringLiteral("response_format"), transcriptionSchema()},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QByteArray OpenRouterRequests::transformBody(
    const QString &modelId, const QString &prompt, const std::optional<QString> &systemPrompt)
{
    QJsonArray messages;
    // Without a system prompt the array holds just the user message; with one it holds two, the
    // system message first.
    if (systemPrompt) {
        messages.append(message(QStringLiteral("system"), *systemPrompt));
    }
    messages.append(message(QStringLiteral("user"), prompt));
    const QJsonObject body {
        {QStringLiteral("model"), modelId},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("response_format"), transformSchema()},
        {QStringLiteral("temperature"), 0},
        {QStringLiteral("provider"),
            QJsonObject {{QStringLiteral("sort"), QStringLiteral("latency")}}},
        {QStringLiteral("stream"), false},
        {QStringLiteral("reasoning"),
            QJsonObject {{QStringLiteral("effort"), QStringLiteral("low")}}},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The path is appended by plain concatenation, so baseURL must not end in a slash: a base ending
// in "/" would give "//chat/completions". The same holds for the two functions below.
QNetworkRequest OpenRouterRequests::chatCompletion(
    const QString &baseURL, const QString &apiKey, double timeoutSeconds)
{
    QNetworkRequest r = request(baseURL + QStringLiteral("/chat/completions"), timeoutSeconds);
    r.setRawHeader("Authorization", bearer(apiKey));
    r.setRawHeader("Content-Type", "application/json");
    addClientHeaders(r);
    return r;
}

QNetworkRequest OpenRouterRequests::modelList(
    const QString &baseURL, const std::optional<QString> &apiKey, double timeoutSeconds)
{
    QNetworkRequest r = request(baseURL + QStringLiteral("/models"), timeoutSeconds);
    r.setRawHeader("Content-Type", "application/json");
    // A missing key and an empty one are treated alike, so the list can be asked for before any
    // key is stored, and no bare "Bearer " header goes out.
    if (apiKey && !apiKey->isEmpty()) {
        r.setRawHeader("Authorization", bearer(*apiKey));
    }
    addClientHeaders(r);
    return r;
}

// The key is a plain argument rather than a stored setting, so one that was just typed in can be
// checked too.
QNetworkRequest OpenRouterRequests::keyCheck(
    const QString &baseURL, const QString &apiKey, double timeoutSeconds)
{
    QNetworkRequest r = request(baseURL + QStringLiteral("/key"), timeoutSeconds);
    r.setRawHeader("Authorization", bearer(apiKey));
    return r;
}
