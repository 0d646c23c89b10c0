#include "app/ai/AIHTTPClient.h"

#include "app/ai/TransportError.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <QCoro/QCoroNetworkReply>

namespace {
// HTTP statuses that Qt reports through error(): the reply itself arrived whole.
bool isHTTPLevelError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299)
        || (code >= 401 && code <= 499);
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
    QNetworkReply *reply = shared().sendCustomRequest(request, verb, body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    bool aborted = false;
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
    // The lambdas above capture locals of this frame: none may run after it resumes.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);

    response.responseEndAt = clock.elapsedMs();
    if (response.responseStartAt < 0) {
        response.responseStartAt = response.responseEndAt;
    }
    if (aborted || (token && token->isCancelled())) {
        throw CancelledError();
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isHTTPLevelError(error) || (error != QNetworkReply::NoError && !status.isValid())) {
        // Nobody aborted this reply, so a cancelled operation is the transfer timeout.
        const bool timedOut = error == QNetworkReply::OperationCanceledError;
        throw TransportError(error,
            timedOut ? QStringLiteral("The request timed out.") : reply->errorString(), timedOut);
    }
    response.isHTTP = status.isValid();
    response.statusCode = status.toInt();
    response.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    response.body = reply->readAll();
    co_return response;
}
