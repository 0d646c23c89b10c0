#include "app/ai/AIHTTPClient.h"

#include "app/ai/TransportError.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

namespace {
// Failures of the transfer itself; anything else with an HTTP status is a reply to be read (Qt
// also reports 4xx/5xx statuses through error(), 400 even as a protocol error).
bool isTransferFailure(QNetworkReply::NetworkError error, bool hasStatus)
{
    const int code = int(error);
    if (error == QNetworkReply::NoError) {
        return false;
    }
    return !hasStatus || (code >= 1 && code <= 99) || error == QNetworkReply::ProtocolFailure;
}
} // namespace

QNetworkAccessManager &AIHTTPClient::shared()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *manager;
}

QCoro::Task<HTTPResponse> AIHTTPClient::send(
    QNetworkRequest request, QByteArray verb, QByteArray body, CancellationTokenPtr token)
{
    if (token) {
        token->throwIfCancelled();
    }
    Clock &clock = Clock::shared();
    HTTPResponse response;
    response.sentAt = clock.elapsedMs();
    // Our own inactivity timer in place of Qt's transfer timeout, which leaves the timed-out
    // connection's objects behind; an abort cleans up.
    const int timeoutMs = request.transferTimeout();
    request.setTransferTimeout(0);
    QNetworkReply *reply = verb == "GET" && body.isEmpty()
        ? shared().get(request)
        : shared().sendCustomRequest(request, verb, body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    bool aborted = false;
    bool timedOut = false;
    QTimer idle;
    idle.setSingleShot(true);
    if (timeoutMs > 0) {
        QObject::connect(&idle, &QTimer::timeout, reply, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        auto restart = [&idle] { idle.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, restart);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, restart);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, restart);
        idle.start(timeoutMs);
    }
    QMetaObject::Connection cancelConnection;
    if (token) {
        cancelConnection = QObject::connect(
            token.get(), &CancellationToken::cancelled, reply, [reply, &aborted] {
                aborted = true;
                reply->abort();
            });
    }
    response.requestEndAt = response.sentAt;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
        [&response, &clock](qint64 sent, qint64 total) {
            if (total > 0 && sent == total) {
                response.requestEndAt = clock.elapsedMs();
            }
        });
    response.responseStartAt = -1;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&response, &clock] {
        if (response.responseStartAt < 0) {
            response.responseStartAt = clock.elapsedMs();
        }
    });

    if (!reply->isFinished()) {
        co_await reply;
    }
    QObject::disconnect(cancelConnection);
    idle.stop();
    idle.disconnect();
    // The lambdas above capture locals of this frame: none may run after it resumes.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);

    response.responseEndAt = clock.elapsedMs();
    if (response.responseStartAt < 0) {
        response.responseStartAt = response.responseEndAt;
    }
    if (!timedOut && (aborted || (token && token->isCancelled()))) {
        throw CancelledError();
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransferFailure(error, status.isValid())) {
        throw TransportError(error,
            timedOut ? QStringLiteral("The request timed out.") : reply->errorString(), timedOut);
    }
    response.isHTTP = status.isValid();
    response.statusCode = status.toInt();
    response.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    response.body = reply->readAll();
    co_return response;
}
