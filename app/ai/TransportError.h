#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

// The HTTP client's own failure: no connection, a dropped connection, a timed-out transfer.
// It is not an AIError; the retry routine retries it with a fixed wait and rethrows it as is.
class TransportError : public std::runtime_error
{
public:
    TransportError(QNetworkReply::NetworkError code, const QString &description,
        bool timedOut = false, bool deadlineSpent = false);

    QNetworkReply::NetworkError code() const { return errorCode; }
    QString description() const { return text; }
    // Qt reports a transfer timeout as OperationCanceledError; this tells it from an abort.
    bool isTimeout() const { return timedOut; }
    // The time shared by every attempt of one operation ran out (see RequestDeadline).
    bool isDeadlineSpent() const { return deadlineSpent; }
    // Nothing listens at the address: another attempt cannot fare better.
    bool isRefused() const { return errorCode == QNetworkReply::ConnectionRefusedError; }

private:
    QNetworkReply::NetworkError errorCode;
    QString text;
    bool timedOut;
    bool deadlineSpent;
};
