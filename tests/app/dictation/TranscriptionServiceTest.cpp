/*
 * Runs the transcription service against a local fake AI service and checks its retries, deadline,
 * errors, snippet expansion, logging and cancelling. A test first sets the answers the fake
 * service gives, then runs the task with the fake clock and looks at the outcome, the number of
 * requests and the captured log. The fixture notes the fake time at which each request arrives, so
 * pauses of many seconds can be compared as exact numbers.
 */
#include "DictationTestSupport.h"
#include "FakeDesktopBackend.h"

#include "app/ai/AIError.h"
#include "app/ai/TransportError.h"
#include "app/dictation/TranscriptionError.h"
#include "platform/core/Log.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

class TranscriptionServiceTest : public ::testing::Test
{
protected:
    // The fake service is both sender and context of the connection, so the recording of times
    // ends when the service is destroyed.
    void SetUp() override
    {
        QObject::connect(&ai.service, &FakeAIService::requestReceived, &ai.service,
            [this] { requestTimes.push_back(scope.clock.elapsedMs()); });
    }
    // attempts counts the service's own attempts; the provider may send several requests inside
    // each of them. The clock is handed to runTask because the waits between requests are measured
    // in fake time.
    Outcome<QString> transcribe(int attempts = 3)
    {
        return runTask(ai.transcription->transcribe(file, attempts), &scope.clock);
    }

    FakeClockScope scope;
    // Before the stack: a request still arriving while the stack winds down records into it.
    std::vector<qint64> requestTimes;
    AIStack ai;
    // Initialised after ai, which writes the recording.
    QString file = ai.writeRecording();
};

} // namespace

TEST_F(TranscriptionServiceTest, AServiceThatAlwaysFailsGetsThreeAttemptsOfThreeRequests)
{
    // A 500 answer is worth retrying, so each of the three attempts uses up the provider's three
    // requests: 3 * 3 = 9.
    ai.answerAlways(
        FakeAIService::Answer::json(500, QByteArrayLiteral(R"({"error":{"message":"down"}})")));
    Log::Capture log;
    const Outcome<QString> outcome = transcribe();
    ASSERT_TRUE(outcome.errorAs<AIError>());
    EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::serverError);
    EXPECT_EQ(ai.requests(), 9);
    // Requests 0 to 2 belong to the first attempt, 3 to 5 to the second and 6 to 8 to the third,
    // so the steps from 2 to 3 and from 5 to 6 cross from one attempt into the next. The size is
    // asserted first because the indexes below rely on it.
    ASSERT_EQ(requestTimes.size(), 9u);
    // The pause between the service's own attempts, after the provider's back-off.
    EXPECT_EQ(requestTimes[3] - requestTimes[2], 500);
    EXPECT_EQ(requestTimes[6] - requestTimes[5], 500);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(log.count(QStringLiteral("] BYOK ATTEMPT %1/3 - FAILED: ").arg(k)), 1);
    }
    EXPECT_EQ(log.count(QStringLiteral("] BYOK ALL RETRIES FAILED")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("]   Audio size: 80 bytes")));
}

// The service's attempts and the provider's retries inside each share one deadline of 90 s from
// the first byte sent: a silent or trickling service is told in time, not after 9 nested waits.
TEST_F(TranscriptionServiceTest, NestedAttemptsShareOneDeadline)
{
    // Starts at -1, which no count of started requests equals, so the network cannot pass as held
    // before a first request has arrived.
    int startedAtLastArrival = -1;
    QObject::connect(&ai.service, &FakeAIService::requestReceived, &ai.service,
        [&] { startedAtLastArrival = AIHTTPClient::startedCount(); });
    // The network counts as held when the service sits on at least as many connections as the
    // client has open and no request was started since the last arrival. The last condition covers
    // a request still on its way: it is started but not yet received, so the two counts differ.
    networkHeld() = [&] {
        return ai.service.isHolding() && ai.service.holdingCount() >= AIHTTPClient::activeCount()
            && startedAtLastArrival == AIHTTPClient::startedCount();
    };
    FakeAIService::Answer silent;
    silent.neverAnswer = true;
    FakeAIService::Answer trickling = AIStack::transcriptionAnswer(QString(4000, QLatin1Char('y')));
    trickling.trickleIntervalMs = 100;
    FakeAIService::Answer limited = FakeAIService::Answer::json(
        429, QByteArrayLiteral(R"({"error":{"message":"slow down"}})"));
    limited.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("30")));
    struct Case
    {
        const char *name;
        FakeAIService::Answer answer;
        AIError::Kind kind;
        // Fake times of the requests, from the first one, and of the end.
        std::vector<qint64> requestTimes;
        qint64 endMs;
    };
    // With Retry-After 30 a fourth request would be due at 90000, the deadline itself, so the run
    // ends at 60000. The second silent request goes out at 61000 and gets only the 29000 ms that
    // remain. The trickling answer keeps its one request busy until the deadline, so no second one
    // is sent.
    const Case cases[] = {
        // Never sooner than the service asked, and never past the deadline. First, while no
        // silent connection of a later case is left open.
        {"rate limited", limited, AIError::Kind::rateLimited, {0, 30000, 60000}, 60000},
        {"silent", silent, AIError::Kind::timeout, {0, 61000}, 90000},
        {"trickling", trickling, AIError::Kind::timeout, {0}, 90000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Answers and times of the previous case must go, or they would mix with this one's.
        ai.service.clear();
        ai.answerAlways(c.answer);
        requestTimes.clear();
        const Outcome<QString> outcome = transcribe();
        ASSERT_TRUE(outcome.errorAs<AIError>())
            << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(outcome.errorAs<AIError>()->kind(), c.kind);
        ASSERT_FALSE(requestTimes.empty());
        // The fake clock runs on from case to case, so times are taken relative to the first
        // request, which is also where the deadline starts.
        const qint64 first = requestTimes.front();
        std::vector<qint64> relative;
        for (const qint64 t : requestTimes) {
            relative.push_back(t - first);
        }
        EXPECT_EQ(relative, c.requestTimes);
        EXPECT_EQ(scope.clock.elapsedMs() - first, c.endMs);
    }
    // The predicate refers to locals of this test, so it is removed before they go out of scope.
    networkHeld() = nullptr;
}

TEST_F(TranscriptionServiceTest, ARefusedConnectionFailsAtOnce)
{
    // Listening on port 0 lets the system pick a free port. Once the probe is closed nobody
    // listens there, and a connection to it is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    AITranscriptionService facade(ai.env.config,
        std::make_unique<OpenRouterProvider>(QStringLiteral("OpenRouter"),
            QStringLiteral("http://127.0.0.1:%1").arg(port), ai.env.config, 3, 60.0));
    TranscriptionService refused(facade, ai.env.config, ai.snippets);
    Log::Capture log;
    const qint64 start = scope.clock.elapsedMs();
    const Outcome<QString> outcome = runTask(refused.transcribe(file, 3), &scope.clock);
    ASSERT_TRUE(outcome.errorAs<TransportError>());
    EXPECT_TRUE(outcome.errorAs<TransportError>()->isRefused());
    // No fake time passes: neither the provider's back-off nor the service's 500 ms pause takes
    // place, although three tries are allowed at both levels.
    EXPECT_EQ(scope.clock.elapsedMs() - start, 0);
    EXPECT_EQ(log.count(QStringLiteral("🔄 [AIProvider] Retry attempt")), 1);
    EXPECT_EQ(log.count(QStringLiteral("] BYOK ATTEMPT ")), 2) << "the attempt and its failure";
}

TEST_F(TranscriptionServiceTest, AFailedAttemptIsFollowedByTheNextAndTheTextIsTrimmed)
{
    // The queued answer goes to the first request and the standing one to those after it. The 401
    // is not retried inside the attempt, so two attempts make two requests.
    ai.service.enqueue("/chat/completions",
        FakeAIService::Answer::json(401, QByteArrayLiteral(R"({"error":{"message":"no"}})")));
    ai.answerAlways(AIStack::transcriptionAnswer(QStringLiteral("\n\n  Hello there \n")));
    Log::Capture log;
    const Outcome<QString> outcome = transcribe();
    EXPECT_EQ(outcome.value, QStringLiteral("Hello there"));
    EXPECT_EQ(ai.requests(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("BYOK ATTEMPT 2/3 - SUCCESS")));
    EXPECT_FALSE(log.contains(QStringLiteral("Hello there"))) << "dictated text is never logged";
    // Only the length is logged, and it is that of the trimmed text: "Hello there" has 11
    // characters.
    EXPECT_TRUE(log.contains(QStringLiteral("🔶 [TranscriptionService] RAW LLM RESULT: 11 chars")));
    EXPECT_FALSE(log.contains(QStringLiteral("AFTER SNIPPET EXPANSION")));
}

TEST_F(TranscriptionServiceTest, VoiceSnippetsAreExpandedAndTheirTrailingSpaceKept)
{
    // The marker in the answer is written "Sign Off" and still finds this snippet, so letter case
    // does not matter.
    ai.snippets.addSnippet(TextSnippet {QUuid::createUuid(), QStringLiteral("Sign-off"),
        QStringLiteral("sign off"), QStringLiteral("Best regards "), true});
    ai.answerAlways(
        AIStack::transcriptionAnswer(QStringLiteral("Thanks <%VoiceSnippet(Sign Off)%>")));
    Log::Capture log;
    const Outcome<QString> outcome = transcribe();
    // The space at the end survives because the answer is trimmed before the expansion, not after
    // it. The length is 7 for "Thanks " plus 13 for "Best regards ", which makes 20.
    EXPECT_EQ(outcome.value, QStringLiteral("Thanks Best regards "));
    EXPECT_TRUE(log.contains(QStringLiteral("AFTER SNIPPET EXPANSION: 20 chars")));
}

TEST_F(TranscriptionServiceTest, FailuresBeforeAnyRequest)
{
    {
        SCOPED_TRACE("zero attempts");
        // With no attempt made there is no failure to pass on, so a general error is returned
        // instead.
        const Outcome<QString> outcome = transcribe(0);
        ASSERT_TRUE(outcome.errorAs<AIError>());
        EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::invalidResponse);
        EXPECT_EQ(outcome.errorAs<AIError>()->details(), QStringLiteral("Unknown error"));
    }
    {
        SCOPED_TRACE("unreadable file");
        // The path stays missing for the next block too. That one still reports the absent key,
        // which shows that the key is checked before the file is read.
        file = ai.env.dir.filePath(QStringLiteral("missing.wav"));
        const Outcome<QString> outcome = transcribe();
        ASSERT_TRUE(outcome.errorAs<TranscriptionError>());
        EXPECT_EQ(outcome.errorAs<TranscriptionError>()->kind(),
            TranscriptionError::Kind::fileUnreadable);
    }
    {
        SCOPED_TRACE("no key");
        ai.setKey(QString());
        Log::Capture log;
        const Outcome<QString> outcome = transcribe();
        ASSERT_TRUE(outcome.errorAs<AIError>());
        EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::noAPIKey);
        EXPECT_TRUE(
            log.contains(QStringLiteral("🔶 [TranscriptionService] ERROR: No API key configured")));
        EXPECT_FALSE(log.contains(QStringLiteral("Audio size")));
    }
    EXPECT_EQ(ai.requests(), 0);
}

TEST_F(TranscriptionServiceTest, CancelStopsFurtherAttemptsAndAbortsTheOneInFlight)
{
    {
        SCOPED_TRACE("cancel before transcribe begins has no effect");
        ai.transcription->cancel();
        ai.answerAlways(AIStack::transcriptionAnswer(QStringLiteral("still works")));
        EXPECT_EQ(transcribe().value, QStringLiteral("still works"));
    }
    {
        SCOPED_TRACE("cancel after transcribe began, before the first attempt");
        // Also resets the request count, which the block above had raised to 1.
        ai.service.clear();
        // The cancel may be logged at once, inside cancel(): listen before it.
        Log::Capture log;
        // The task begins running at this call, not in runTask, so the cancel on the next line
        // meets a transcription that has already begun.
        auto task = ai.transcription->transcribe(file, 3);
        ai.transcription->cancel();
        const Outcome<QString> outcome = runTask(std::move(task), &scope.clock);
        EXPECT_TRUE(outcome.errorAs<CancelledError>());
        EXPECT_EQ(ai.requests(), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("CANCELLED - Aborting transcription")));
    }
    {
        SCOPED_TRACE("cancel while an attempt waits for its answer");
        FakeAIService::Answer silent;
        silent.neverAnswer = true;
        ai.answerAlways(silent);
        auto task = ai.transcription->transcribe(file, 3);
        // Cancelling from the arrival signal guarantees that the request is in flight. A count of
        // 1 afterwards means that no further attempt followed.
        QObject::connect(&ai.service, &FakeAIService::requestReceived, &ai.service,
            [this] { ai.transcription->cancel(); });
        const Outcome<QString> outcome = runTask(std::move(task), &scope.clock);
        EXPECT_TRUE(outcome.errorAs<CancelledError>());
        EXPECT_EQ(ai.requests(), 1);
    }
}

TEST(FrontmostAppNameTest, IsTheNameTheDesktopShows)
{
    FakeDesktopBackend backend;
    DesktopBackend::setShared(&backend);
    EXPECT_EQ(TranscriptionService::frontmostAppName(), std::nullopt);
    backend.front = FrontmostApplication {};
    EXPECT_EQ(TranscriptionService::frontmostAppName(), std::nullopt) << "no name";
    backend.front->name = QStringLiteral("Editor");
    EXPECT_EQ(TranscriptionService::frontmostAppName(), QStringLiteral("Editor"));
    // The shared pointer refers to a local object and must be reset before that object is
    // destroyed.
    DesktopBackend::setShared(nullptr);
}
