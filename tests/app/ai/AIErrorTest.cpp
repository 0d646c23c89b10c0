#include "app/ai/AIError.h"
#include "app/ai/Retry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
struct MessageCase
{
    const char *name;
    AIError error;
    QString message;
    bool retryable;
};
} // namespace

TEST(AIErrorTest, MessagesAndRetryClassification)
{
    const MessageCase cases[] = {
        {"network error wraps the underlying description",
            AIError::networkError(
                std::make_exception_ptr(std::runtime_error("Connection refused"))),
            QStringLiteral("Network error: Connection refused"), true},
        {"retry fallback without an attempt has no cause to show", Retry::noAttemptError(),
            QStringLiteral("Network error: Unknown error"), true},
        {"rate limited in 5 s", AIError::rateLimited(5.0),
            QStringLiteral("Rate limited. Please try again in 5 seconds."), true},
        {"rate limited cuts 2.9 to 2", AIError::rateLimited(2.9),
            QStringLiteral("Rate limited. Please try again in 2 seconds."), true},
        {"rate limited without a wait", AIError::rateLimited(std::nullopt),
            QStringLiteral("Rate limited. Please try again later."), true},
        {"model payload unchanged, even a sentence",
            AIError::modelNotAvailable(QStringLiteral("Echo does not support audio input")),
            QStringLiteral(
                "Model 'Echo does not support audio input' is not available. Please select a "
                "different model."),
            false},
        {"invalid response", AIError::invalidResponse(QStringLiteral("Not an HTTP response")),
            QStringLiteral("Invalid response from AI: Not an HTTP response"), false},
        {"server error with an empty text counts as present", AIError::serverError(503, QString()),
            QStringLiteral("Server error (503): "), true},
        {"server error without text", AIError::serverError(502, std::nullopt),
            QStringLiteral("Server error: HTTP 502"), true},
        {"server error 499 is not retried", AIError::serverError(499, QStringLiteral("x")),
            QStringLiteral("Server error (499): x"), false},
        {"server error 500 is retried", AIError::serverError(500, QStringLiteral("down")),
            QStringLiteral("Server error (500): down"), true},
        {"no key", AIError::noAPIKey(),
            QStringLiteral("No OpenRouter API key configured. Add your key in Settings > AI."),
            false},
        {"invalid key", AIError::invalidAPIKey(),
            QStringLiteral("Invalid API key. Please check your OpenRouter API key in Settings."),
            false},
        {"empty", AIError::emptyResponse(), QStringLiteral("AI returned an empty response."),
            false},
        {"timeout", AIError::timeout(), QStringLiteral("Request timed out. Please try again."),
            true},
        {"cancelled", AIError::cancelled(), QStringLiteral("Request was cancelled."), false},
        {"audio encoding", AIError::audioEncodingFailed(),
            QStringLiteral("Failed to encode audio data."), false},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(QString::fromUtf8(c.error.what()), c.message);
        EXPECT_EQ(c.error.isRetryable(), c.retryable);
        EXPECT_EQ(localizedDescription(std::make_exception_ptr(c.error)), c.message);
    }
}

TEST(AIErrorTest, BaseWaitsByKind)
{
    EXPECT_EQ(Retry::baseWait(std::make_exception_ptr(AIError::rateLimited(5.0))), 5.0);
    EXPECT_EQ(Retry::baseWait(std::make_exception_ptr(AIError::rateLimited(std::nullopt))), 5.0);
    EXPECT_EQ(Retry::baseWait(std::make_exception_ptr(AIError::serverError(503, {}))), 2.0);
    EXPECT_EQ(Retry::baseWait(std::make_exception_ptr(AIError::timeout())), 1.0);
    EXPECT_EQ(Retry::baseWait(std::make_exception_ptr(std::runtime_error("decode"))), 1.0);
    EXPECT_FALSE(Retry::baseWait(std::make_exception_ptr(AIError::serverError(404, {}))));
    EXPECT_EQ(Retry::formatSeconds(1), QStringLiteral("1.0"));
    EXPECT_EQ(Retry::formatSeconds(10), QStringLiteral("10.0"));
    EXPECT_EQ(Retry::formatSeconds(2.5), QStringLiteral("2.5"));
}
