#pragma once

#include <QString>

#include <exception>
#include <optional>

// The one error type of the AI client. Thrown as an exception; callers tell cases apart by
// kind(). Cancellation of an operation is CancelledError (platform/core), never an AIError.
class AIError : public std::exception
{
public:
    enum class Kind {
        networkError,
        rateLimited,
        modelNotAvailable,
        invalidResponse,
        serverError,
        noAPIKey,
        invalidAPIKey,
        emptyResponse,
        timeout,
        cancelled,
        audioEncodingFailed,
    };

    // underlying: the failure being wrapped (not an AIError); its description is kept with it.
    static AIError networkError(std::exception_ptr underlying);
    static AIError rateLimited(std::optional<double> retryAfter);
    static AIError modelNotAvailable(const QString &model);
    static AIError invalidResponse(const QString &details);
    static AIError serverError(int statusCode, std::optional<QString> message);
    static AIError noAPIKey();
    static AIError invalidAPIKey();
    static AIError emptyResponse();
    static AIError timeout();
    static AIError cancelled();
    static AIError audioEncodingFailed();

    Kind kind() const { return errorKind; }
    // The user-facing text (fixed English messages).
    QString message() const;
    const char *what() const noexcept override { return utf8.constData(); }

    // Another attempt may succeed: networkError, rateLimited, timeout, serverError >= 500.
    bool isRetryable() const;

    // Payloads; each is meaningful only for its case.
    std::exception_ptr underlying() const { return underlyingError; }
    QString underlyingDescription() const { return text; }
    std::optional<double> retryAfter() const { return retryAfterSeconds; }
    QString model() const { return text; }
    QString details() const { return text; }
    int statusCode() const { return status; }
    std::optional<QString> serverMessage() const { return serverText; }

private:
    explicit AIError(Kind kind);
    void finish();

    Kind errorKind;
    std::exception_ptr underlyingError;
    std::optional<double> retryAfterSeconds;
    QString text;
    int status = 0;
    std::optional<QString> serverText;
    QByteArray utf8;
};

// The description a log line or a wrapping error shows for any caught exception.
QString localizedDescription(const std::exception_ptr &error);
