#pragma once

#include "app/ai/RequestDeadline.h"
#include "platform/core/CancellationToken.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>

#include <QCoro/QCoroTask>

#include <optional>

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
    // The reply's Retry-After in seconds (a number of seconds or an HTTP date), when it has one.
    std::optional<double> retryAfter;
};

// The app's HTTP client for the AI service, on one QNetworkAccessManager of the main thread, so
// connections are reused between requests. Call and await on the main thread.
namespace AIHTTPClient {

// How much a reply may hold and how long a whole exchange may take, so a reply that never ends
// or never stops growing cannot hold a dictation or memory hostage.
struct Limits
{
    qint64 maxBodyBytes = 0;
    qint64 deadlineMs = 0;
};
inline constexpr Limits chatCompletionLimits {qint64(32) << 20, 120000};
inline constexpr Limits modelListLimits {qint64(8) << 20, 30000};
inline constexpr Limits keyCheckLimits {qint64(1) << 20, 30000};

QNetworkAccessManager &shared();

// Exchanges started and not yet finished, and all started so far.
int activeCount();
int startedCount();

// Sends the request. Throws TransportError for a failed transfer (refused, dropped, silent for
// the request's transfer timeout, past the deadline, a body over the cap, a header value holding
// a control character, which is never sent) and CancelledError when the token fires before the
// reply has finished; the reply is then aborted. Both timers run on Clock::shared(). A shared
// deadline starts with the first request sent under it and bounds this one by what is left.
QCoro::Task<HTTPResponse> send(QNetworkRequest request, QByteArray verb, QByteArray body,
    CancellationTokenPtr token, Limits limits, RequestDeadlinePtr deadline = {});

// A Retry-After value: whole seconds, or an HTTP date measured from now; none when unreadable.
std::optional<double> parseRetryAfter(const QByteArray &value, const QDateTime &now);
} // namespace AIHTTPClient
