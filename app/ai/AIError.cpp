/*
 * Builds the AI client's exceptions and turns caught exceptions into readable text. A factory
 * picks the kind, fills in that kind's payload and calls finish() last, which renders message()
 * once into the UTF-8 bytes that what() returns. isRetryable() sorts the kinds by whether another
 * attempt makes sense. localizedDescription() works from the other end, an exception of unknown
 * type, and networkError() uses it to keep the wording of the failure it wraps.
 */
#include "app/ai/AIError.h"

#include "platform/core/CancellationToken.h"

#include <cmath>
#include <limits>

AIError::AIError(Kind kind) : errorKind(kind)
{
}

void AIError::finish()
{
    // message() reads the payload fields, so this must run after they are set. what() is noexcept
    // and returns a pointer into these bytes, so the conversion, which allocates, is done here
    // instead.
    utf8 = message().toUtf8();
}

AIError AIError::networkError(std::exception_ptr underlying)
{
    AIError error(Kind::networkError);
    error.underlyingError = underlying;
    error.text = localizedDescription(underlying);
    error.finish();
    return error;
}

AIError AIError::rateLimited(std::optional<double> retryAfter)
{
    AIError error(Kind::rateLimited);
    error.retryAfterSeconds = retryAfter;
    error.finish();
    return error;
}

AIError AIError::modelNotAvailable(const QString &model)
{
    AIError error(Kind::modelNotAvailable);
    error.text = model;
    error.finish();
    return error;
}

AIError AIError::invalidResponse(const QString &details)
{
    AIError error(Kind::invalidResponse);
    error.text = details;
    error.finish();
    return error;
}

AIError AIError::serverError(int statusCode, std::optional<QString> message)
{
    AIError error(Kind::serverError);
    error.status = statusCode;
    error.serverText = std::move(message);
    error.finish();
    return error;
}

// For the kinds without a payload. The one argument names both the factory and the Kind
// enumerator, so the two must be spelled alike.
#define TAVRIN_AI_SIMPLE_CASE(name)                                                                \
    AIError AIError::name()                                                                        \
    {                                                                                              \
        AIError error(Kind::name);                                                                 \
        error.finish();                                                                            \
        return error;                                                                              \
    }
TAVRIN_AI_SIMPLE_CASE(noAPIKey)
TAVRIN_AI_SIMPLE_CASE(invalidAPIKey)
TAVRIN_AI_SIMPLE_CASE(emptyResponse)
TAVRIN_AI_SIMPLE_CASE(timeout)
TAVRIN_AI_SIMPLE_CASE(cancelled)
TAVRIN_AI_SIMPLE_CASE(audioEncodingFailed)
#undef TAVRIN_AI_SIMPLE_CASE

QString AIError::message() const
{
    switch (errorKind) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + text;
    case Kind::rateLimited: {
        if (!retryAfterSeconds) {
            return QStringLiteral("Rate limited. Please try again later.");
        }
        // Whole seconds, cut toward zero; a value outside the integer range has no whole form.
        const double seconds = *retryAfterSeconds;
        // double(max) rounds up to 2^63, one more than qint64 can hold, so the comparison has to
        // be strict: casting that value would be undefined. 12.9 gives 12, while NaN or infinity
        // gives 0.
        const bool representable = std::isfinite(seconds)
            && seconds > double(std::numeric_limits<qint64>::min())
            && seconds < double(std::numeric_limits<qint64>::max());
        const qint64 whole = representable ? qint64(std::trunc(seconds)) : 0;
        return QStringLiteral("Rate limited. Please try again in %1 seconds.").arg(whole);
    }
    case Kind::modelNotAvailable:
        return QStringLiteral("Model '") + text
            + QStringLiteral("' is not available. Please select a different model.");
    case Kind::invalidResponse:
        return QStringLiteral("Invalid response from AI: ") + text;
    case Kind::serverError:
        if (serverText) {
            // The status is filled in before the server's text is appended, so a %1 inside that
            // text is not taken for a placeholder. An empty text still takes this branch; only an
            // absent one gets the HTTP form.
            return QStringLiteral("Server error (%1): ").arg(status) + *serverText;
        }
        return QStringLiteral("Server error: HTTP %1").arg(status);
    case Kind::noAPIKey:
        return QStringLiteral("No OpenRouter API key configured. Add your key in Settings > AI.");
    case Kind::invalidAPIKey:
        return QStringLiteral("Invalid API key. Please check your OpenRouter API key in Settings.");
    case Kind::emptyResponse:
        return QStringLiteral("AI returned an empty response.");
    case Kind::timeout:
        return QStringLiteral("Request timed out. Please try again.");
    case Kind::cancelled:
        return QStringLiteral("Request was cancelled.");
    case Kind::audioEncodingFailed:
        return QStringLiteral("Failed to encode audio data.");
    }
    return {};
}

bool AIError::isRetryable() const
{
    switch (errorKind) {
    case Kind::networkError:
    case Kind::rateLimited:
    case Kind::timeout:
        return true;
    case Kind::serverError:
        // A status of 503 gives true, 404 gives false.
        return status >= 500;
    default:
        return false;
    }
}

QString localizedDescription(const std::exception_ptr &error)
{
    if (!error) {
        return QStringLiteral("Unknown error");
    }
    try {
        // Rethrowing is how the type behind an exception_ptr is found. AIError derives from
        // std::exception, so its handler has to come before the general one.
        std::rethrow_exception(error);
    } catch (const AIError &e) {
        return e.message();
    } catch (const CancelledError &) {
        return QStringLiteral("cancelled");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
