#include "app/ai/Retry.h"

#include <stdexcept>

std::optional<double> Retry::baseWait(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AIError &e) {
        if (!e.isRetryable()) {
            return std::nullopt;
        }
        switch (e.kind()) {
        case AIError::Kind::rateLimited:
            return e.retryAfter().value_or(5.0);
        case AIError::Kind::serverError:
            return 2.0;
        default:
            return 1.0;
        }
    } catch (const TransportError &e) {
        if (e.isRefused() || e.isDeadlineSpent()) {
            return std::nullopt;
        }
        return 1.0;
    } catch (...) {
        return 1.0;
    }
}

std::exception_ptr Retry::finalError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &e) {
        if (e.isDeadlineSpent()) {
            return std::make_exception_ptr(AIError::timeout());
        }
    } catch (...) {
    }
    return error;
}

bool Retry::isAIError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AIError &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString Retry::formatSeconds(double seconds)
{
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

AIError Retry::noAttemptError()
{
    // No attempt ran, so there is no underlying error whose own text could be shown.
    return AIError::networkError(std::make_exception_ptr(std::runtime_error("Unknown error")));
}
