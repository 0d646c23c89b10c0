#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

#include <optional>

// The requests of the service's HTTP interface: addresses, headers (in the order they are sent)
// and the compact JSON bodies of transcriptions and transforms.
namespace OpenRouterRequests {
inline const QString transcriptionAnswerKey = QStringLiteral("transcription_final");
inline const QString transformAnswerKey = QStringLiteral("result");

QJsonObject transcriptionSchema();
QJsonObject transformSchema();

QByteArray transcriptionBody(
    const QString &modelId, const QString &systemPrompt, const QByteArray &audioBase64);
// The system message is sent whenever a system prompt is given, even an empty one.
QByteArray transformBody(
    const QString &modelId, const QString &prompt, const std::optional<QString> &systemPrompt);

// POST base + "/chat/completions": Authorization, Content-Type, HTTP-Referer, X-Title.
QNetworkRequest chatCompletion(
    const QString &baseURL, const QString &apiKey, double timeoutSeconds);
// GET base + "/models": Content-Type, Authorization only for a non-empty key, HTTP-Referer,
// X-Title.
QNetworkRequest modelList(
    const QString &baseURL, const std::optional<QString> &apiKey, double timeoutSeconds);
// GET base + "/key" with the Authorization header alone.
QNetworkRequest keyCheck(const QString &baseURL, const QString &apiKey, double timeoutSeconds);
} // namespace OpenRouterRequests
