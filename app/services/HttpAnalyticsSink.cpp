/*
 * Checks the endpoint once at construction, then turns each signal into a compact JSON document
 * and posts it without waiting for the answer. The app id from configure() goes into every
 * document, so it has to be set before send(); until then signals are only logged. A failure is
 * logged when its reply finishes, and the signal is not sent again.
 */
#include "app/services/HttpAnalyticsSink.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#ifndef TAVRIN_ANALYTICS_ENDPOINT
#define TAVRIN_ANALYTICS_ENDPOINT ""
#endif

namespace {

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    return host == QLatin1String("localhost") || host == QLatin1String("::1")
        || host.startsWith(QLatin1String("127."));
}

// A fresh identifier per process: signals of one run can be grouped without identifying the
// user across runs.
const QString &sessionId()
{
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return id;
}

} // namespace

QUrl HttpAnalyticsSink::buildEndpoint()
{
    return QUrl(QStringLiteral(TAVRIN_ANALYTICS_ENDPOINT));
}

HttpAnalyticsSink::HttpAnalyticsSink(QUrl url)
{
    if (url.isEmpty()) {
        return;
    }
    // A refused endpoint leaves the member empty, so send() takes its log-only path and
    // sendsToNetwork() answers false.
    if (!url.isValid()
        || !(url.scheme() == QLatin1String("https")
            || (url.scheme() == QLatin1String("http") && isLoopback(url)))) {
        Log::line(QStringLiteral(
            "📊 [Analytics] Ignoring the analytics endpoint: only https, or http on this machine"));
        return;
    }
    endpoint = url;
}

HttpAnalyticsSink::~HttpAnalyticsSink()
{
    // The manager has no parent, so the sink owns it. Replies are its children and go with it,
    // which drops posts still under way.
    delete network;
}

void HttpAnalyticsSink::configure(const QString &id)
{
    appId = id;
}

QByteArray HttpAnalyticsSink::body(
    const QString &signal, const QMap<QString, QString> &parameters) const
{
    // Parameters get an object of their own, so one named "type" cannot replace the signal's name.
    QJsonObject payload;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        payload.insert(it.key(), it.value());
    }
    const QJsonObject document {
        {QStringLiteral("appID"), appId},
        {QStringLiteral("sessionID"), sessionId()},
        {QStringLiteral("type"), signal},
        {QStringLiteral("appVersion"), QCoreApplication::applicationVersion()},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("payload"), payload},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

void HttpAnalyticsSink::send(const QString &signal, const QMap<QString, QString> &parameters)
{
    if (endpoint.isEmpty() || appId.isEmpty()) {
        Log::line(QStringLiteral(
            "📊 [Analytics] No analytics service configured; not sent: %1 (%2 parameters)")
                      .arg(signal)
                      .arg(parameters.size()));
        return;
    }
    // Created on the first real post, so a sink that only logs never makes a manager.
    if (!network) {
        network = new QNetworkAccessManager;
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network->post(request, body(signal, parameters));
    // Counts posts handed to the network, whether or not they succeed.
    ++posted;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, signal] {
        reply->deleteLater();
        // Without an HTTP answer the attribute is unset and reads as 0, which the range check
        // below treats as a failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            Log::line(QStringLiteral("📊 [Analytics] Sending %1 failed: %2")
                          .arg(signal, reply->errorString()));
        }
    });
}
