#pragma once

#include "platform/core/CancellationToken.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <QCoro/QCoroTask>

class QNetworkAccessManager;

// One finished HTTP exchange.
struct HTTPResponse
{
    // False when the reply carried no HTTP status at all.
    bool isHTTP = false;
    int statusCode = 0;
    QByteArray body;
    // Timing points in Clock::elapsedMs(); what Qt does not report stays equal to the one before.
    qint64 sentAt = 0;
    qint64 requestEndAt = 0;
    qint64 responseStartAt = 0;
    qint64 responseEndAt = 0;
    bool http2 = false;
};

// The app's HTTP client for the AI service, on one QNetworkAccessManager of the main thread, so
// connections are reused between requests. Call and await on the main thread.
namespace AIHTTPClient {
QNetworkAccessManager &shared();

// Sends the request. Throws TransportError for a failed transfer (refused, dropped, timed out) and
// CancelledError when the token fires before the reply has finished; the reply is then aborted.
QCoro::Task<HTTPResponse> send(
    QNetworkRequest request, QByteArray verb, QByteArray body, CancellationTokenPtr token);
} // namespace AIHTTPClient
