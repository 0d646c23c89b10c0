/*
 * Runs HTTP exchanges as coroutines over one shared QNetworkAccessManager. send() first refuses
 * requests that are cancelled, out of budget or carry a bad header, then starts the reply and lets
 * timers, the size cap and the cancellation token compete to abort it. Whichever comes first is
 * recorded in a local Stop value, and after the await that value decides which exception is
 * thrown. Replies with an HTTP status, 4xx and 5xx included, normally come back as an HTTPResponse
 * for the caller to judge. The two counters are plain integers without a lock, so the code has to
 * stay on one thread.
 */
#include "app/ai/AIHTTPClient.h"

#include "app/ai/TransportError.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>

namespace {
// Both counters go up only after the checks at the top of send(), so a refused request shows in
// neither.
int activeExchanges = 0;
int startedExchanges = 0;

bool hasControlByte(const QByteArray &value)
{
    for (const char c : value) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

// Failures of the transfer itself; anything else with an HTTP status is a reply to be read (Qt
// also reports 4xx/5xx statuses through error(), 400 even as a protocol error).
bool isTransferFailure(QNetworkReply::NetworkError error, bool hasStatus)
{
    const int code = int(error);
    if (error == QNetworkReply::NoError) {
        return false;
    }
    // A 404 with its status gives false and is read as a reply. A connection closed by the server
    // (code 2) gives true even after a 200 status, so a truncated body is not returned as a whole
    // one.
    return !hasStatus || (code >= 1 && code <= 99) || error == QNetworkReply::ProtocolFailure;
}
} // namespace

QNetworkAccessManager &AIHTTPClient::shared()
{
    // The application object owns the manager and deletes it. QPointer then turns null, so a later
    // call makes a new manager instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return *manager;
}

int AIHTTPClient::activeCount()
{
    return activeExchanges;
}

int AIHTTPClient::startedCount()
{
    return startedExchanges;
}

std::optional<double> AIHTTPClient::parseRetryAfter(const QByteArray &value, const QDateTime &now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    bool isNumber = false;
    const qlonglong seconds = text.toLongLong(&isNumber);
    if (isNumber) {
        // "120" gives 120.0 and "-5" gives none. Text that is no whole number, such as "1.5", goes
        // on to the date reader and ends as none there.
        return seconds >= 0 ? std::optional<double>(double(seconds)) : std::nullopt;
    }
    // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT" (RFC 9110), which Qt's RFC 2822 reader
    // does not take with its "GMT".
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT"))) {
        date.chop(4);
        date += QLatin1String(" +0000");
    }
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid()) {
        return std::nullopt;
    }
    // A date already past gives 0, not a negative wait; one 1500 ms ahead gives 1.5.
    return std::max(0.0, double(now.msecsTo(at)) / 1000.0);
}

// The parameters are taken by value because the coroutine frame must own them while it is
// suspended; references could outlive the caller's objects.
QCoro::Task<HTTPResponse> AIHTTPClient::send(QNetworkRequest request, QByteArray verb,
    QByteArray body, CancellationTokenPtr token, Limits limits, RequestDeadlinePtr deadline)
{
    if (token) {
        token->throwIfCancelled();
    }
    // Throws with the same text and flags as Stop::budget below, so callers see one kind of
    // failure whether the budget ran out before sending or during the transfer.
    if (deadline && deadline->isSpent()) {
        throw TransportError(QNetworkReply::OperationCanceledError,
            QStringLiteral("No answer came within the %1 s the request was given.")
                .arg(deadline->budgetMs() / 1000),
            true, true);
    }
    for (const QByteArray &name : request.rawHeaderList()) {
        if (hasControlByte(request.rawHeader(name))) {
            // A line break would end the header block early and send the rest as the body.
            throw TransportError(QNetworkReply::ProtocolInvalidOperationError,
                QStringLiteral("The request header %1 holds a line break or another control "
                               "character; the request was not sent.")
                    .arg(QString::fromLatin1(name)));
        }
    }
    ++activeExchanges;
    ++startedExchanges;
    // Runs on every way out of the coroutine, exceptions included, so the active count cannot
    // drift.
    const auto active = qScopeGuard([] { --activeExchanges; });
    Clock &clock = Clock::shared();
    HTTPResponse response;
    response.sentAt = clock.elapsedMs();
    if (deadline) {
        deadline->start();
    }
    // Our own inactivity timer in place of Qt's transfer timeout, which leaves the timed-out
    // connection's objects behind; an abort cleans up.
    const int timeoutMs = request.transferTimeout();
    request.setTransferTimeout(0);
    QNetworkReply *reply = verb == "GET" && body.isEmpty()
        ? shared().get(request)
        : shared().sendCustomRequest(request, verb, body);
    // deleteLater, not delete: the coroutine may be resumed from inside one of the reply's own
    // signals, and the reply must survive until that emission returns.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    enum class Stop { none, cancelled, idle, deadline, budget, overCap };
    Stop stop = Stop::none;
    auto stopWith = [reply, &stop](Stop why) {
        // The first reason wins. It is stored before abort(), which can emit finished and so lead
        // to the code that reads it.
        if (stop == Stop::none) {
            stop = why;
        }
        reply->abort();
    };
    Clock::TimerId idleTimer = 0;
    auto restartIdle = [&] {
        if (timeoutMs <= 0) {
            return;
        }
        clock.cancel(idleTimer);
        idleTimer = clock.schedule(timeoutMs, [&] { stopWith(Stop::idle); });
    };
    restartIdle();
    const Clock::TimerId deadlineTimer = limits.deadlineMs > 0
        ? clock.schedule(limits.deadlineMs, [&] { stopWith(Stop::deadline); })
        : 0;
    // Armed only when the shared budget ends no later than this exchange's own limit. With a limit
    // of 120000 ms, 45000 ms left arms it, while 130000 ms left leaves the stop to the deadline
    // timer. Without a limit, the budget always gets its timer.
    const Clock::TimerId budgetTimer
        = deadline && (limits.deadlineMs <= 0 || deadline->remainingMs() <= limits.deadlineMs)
        ? clock.schedule(deadline->remainingMs(), [&] { stopWith(Stop::budget); })
        : 0;
    // Progress in either direction restarts the idle timer, so it measures silence, not total
    // duration. A slow but steady transfer is bounded by the other two timers.
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, restartIdle);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, restartIdle);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, restartIdle);
    // Read as it arrives, so the cap holds for what is in memory, not for what Qt buffered.
    auto overCap
        = [&](qint64 size) { return limits.maxBodyBytes > 0 && size > limits.maxBodyBytes; };
    // A declared length over the cap stops the exchange before its body is collected. Replies
    // without a length are caught by the running check in readyRead.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && overCap(length.toLongLong())) {
            stopWith(Stop::overCap);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        response.body += reply->readAll();
        if (overCap(response.body.size())) {
            stopWith(Stop::overCap);
        }
    });
    QMetaObject::Connection cancelConnection;
    if (token) {
        cancelConnection = QObject::connect(
            token.get(), &CancellationToken::cancelled, reply, [&] { stopWith(Stop::cancelled); });
    }
    // Stands for requests that report no upload. The total > 0 test below skips reports whose
    // total is zero or unknown.
    response.requestEndAt = response.sentAt;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
        [&response, &clock](qint64 sent, qint64 total) {
            if (total > 0 && sent == total) {
                response.requestEndAt = clock.elapsedMs();
            }
        });
    // -1 marks that no headers have been seen; metaDataChanged can fire more than once, and only
    // the first time counts.
    response.responseStartAt = -1;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&response, &clock] {
        if (response.responseStartAt < 0) {
            response.responseStartAt = clock.elapsedMs();
        }
    });

    if (!reply->isFinished()) {
        co_await reply;
    }
    // Here the token is the sender, so the disconnect of the reply's own signals further down
    // would not remove this connection.
    QObject::disconnect(cancelConnection);
    clock.cancel(idleTimer);
    clock.cancel(deadlineTimer);
    clock.cancel(budgetTimer);
    // Bytes still buffered are counted before they are read, so the last piece cannot push the
    // body over the cap.
    if (stop == Stop::none && !overCap(response.body.size() + reply->bytesAvailable())) {
        response.body += reply->readAll();
    } else if (stop == Stop::none) {
        stop = Stop::overCap;
    }
    // The lambdas above capture locals of this frame: none may run after it resumes.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);

    response.responseEndAt = clock.elapsedMs();
    if (response.responseStartAt < 0) {
        response.responseStartAt = response.responseEndAt;
    }
    // The stop reason is looked at before reply->error(), because an aborted reply reports only
    // that it was cancelled, whatever the cause.
    switch (stop) {
    case Stop::idle:
        throw TransportError(reply->error(), QStringLiteral("The request timed out."), true);
    case Stop::deadline:
        throw TransportError(reply->error(),
            QStringLiteral("The request took longer than %1 s and was stopped.")
                .arg(limits.deadlineMs / 1000),
            true);
    case Stop::budget:
        throw TransportError(reply->error(),
            QStringLiteral("No answer came within the %1 s the request was given.")
                .arg(deadline->budgetMs() / 1000),
            true, true);
    case Stop::overCap:
        throw TransportError(QNetworkReply::UnknownContentError,
            QStringLiteral("The reply was larger than %1 MiB and was stopped.")
                .arg(limits.maxBodyBytes >> 20));
    case Stop::cancelled:
        throw CancelledError();
    case Stop::none:
        break;
    }
    // Cancellation wins even when the reply has already arrived in full.
    if (token && token->isCancelled()) {
        throw CancelledError();
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransferFailure(error, status.isValid())) {
        throw TransportError(error, reply->errorString());
    }
    response.isHTTP = status.isValid();
    response.statusCode = status.toInt();
    response.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    if (reply->hasRawHeader("Retry-After")) {
        response.retryAfter = parseRetryAfter(reply->rawHeader("Retry-After"), clock.now());
    }
    co_return response;
}
