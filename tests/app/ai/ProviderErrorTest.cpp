/*
 * Runs the provider against a local HTTP service with prepared answers and pins down what the
 * caller gets back: a text, an AIError with fixed wording, an unwrapped TransportError or a
 * CancelledError. The table-driven tests clear the service for each row, install the row's answer
 * as the default, run a transform or transcription on the fake clock, then check the outcome along
 * with log lines, request counts or fake times. Because the default answer is served again to a
 * retry, the request times show both the number of attempts and the back-off between them. The
 * Retry-After and header tests go to AIHTTPClient directly, below the provider's retries.
 */
#include "ProviderFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
using Answer = FakeAIService::Answer;

// Serves the body under a JSON answer even when it is plain text, HTML or broken bytes, so the
// rows differ in status and content alone.
Answer withBody(int status, const QByteArray &body)
{
    return Answer::json(status, body);
}

// This record has no code. At 404 it still counts as an error record, so its message reaches the
// caller.
const QByteArray errorRecord = QByteArrayLiteral(R"({"error":{"message":"M said no","type":"x"}})");
// A code given as text is accepted: at 404 the outcome is the same as with no code at all.
const QByteArray errorRecordTextCode
    = QByteArrayLiteral(R"({"error":{"message":"M said no","code":"model_not_found"}})");
// A numeric code makes the provider reject the whole record: at 404 the message falls back to
// "Unknown model" and no 🔴 line is logged, although the record does hold a message.
const QByteArray errorRecordNumberCode
    = QByteArrayLiteral(R"({"error":{"message":"M said no","code":404}})");

// One row: the answer given to each attempt and what must come of it. The length of requestTimes
// doubles as the expected number of attempts.
struct StatusCase
{
    const char *name;
    Answer answer;
    AIError::Kind kind;
    QString message;
    // Fake times of the requests: one for errors that are not retried.
    std::vector<qint64> requestTimes;
    // When set, this line must appear once per attempt, so a retried 500 needs it three times.
    // When empty, no 🔴 line of any wording may appear.
    QString logLine; // empty: no "🔴" line
};
} // namespace

TEST_F(ProviderTest, StatusesMapToTheirErrors)
{
    // The header sets the first wait and the next one doubles: 1 s, then 2 s, giving requests at
    // 0, 1000 and 3000. Without it the waits are 5 s and 10 s, giving 0, 5000 and 15000. The
    // message names the first figure, not the doubled one.
    Answer retryAfter = withBody(429, errorRecord);
    retryAfter.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
    // The 402, 403 and 500 rows expect this raw JSON in the log, while the caller's message holds
    // just the text inside the record.
    const QString body = QString::fromUtf8(errorRecord);
    // For the generic server errors the message depends on the body. An error record gives its own
    // words, plain text such as "boom" is passed on, and other JSON or bytes that are not UTF-8
    // leave a bare "HTTP 403" or "HTTP 503". An empty body leaves nothing after the colon, as in
    // the 408 row. The rows at 500 and above back off 2 s and then 4 s, hence 0, 2000, 6000.
    const StatusCase cases[] = {
        {"201 is a server error", withBody(201, "made"), AIError::Kind::serverError,
            QStringLiteral("Server error (201): made"), {0},
            QStringLiteral("🔴 [OpenRouterProvider] Error 201: made")},
        {"400 with an error record", withBody(400, errorRecord), AIError::Kind::invalidResponse,
            QStringLiteral("Invalid response from AI: M said no"), {0},
            QStringLiteral("🔴 [OpenRouterProvider] 400 Bad Request: M said no")},
        {"400 without one", withBody(400, "<html>"), AIError::Kind::invalidResponse,
            QStringLiteral("Invalid response from AI: Bad request"), {0}, QString()},
        {"401 with an error record", withBody(401, errorRecord), AIError::Kind::invalidAPIKey,
            AIError::invalidAPIKey().message(), {0},
            QStringLiteral("🔴 [OpenRouterProvider] 401 Error: M said no")},
        {"401 without one", withBody(401, ""), AIError::Kind::invalidAPIKey,
            AIError::invalidAPIKey().message(), {0}, QString()},
        // The service's own words, never its raw JSON; the log keeps the whole body.
        {"402", withBody(402, errorRecord), AIError::Kind::serverError,
            QStringLiteral("Server error (402): M said no"), {0},
            QStringLiteral("🔴 [OpenRouterProvider] Error 402: ") + body},
        {"403", withBody(403, errorRecord), AIError::Kind::serverError,
            QStringLiteral("Server error (403): M said no"), {0},
            QStringLiteral("🔴 [OpenRouterProvider] Error 403: ") + body},
        {"403 with JSON that is no error record", withBody(403, R"({"detail":"nope"})"),
            AIError::Kind::serverError, QStringLiteral("Server error: HTTP 403"), {0},
            QStringLiteral("🔴 [OpenRouterProvider] Error 403: {\"detail\":\"nope\"}")},
        {"500 with an error record", withBody(500, errorRecord), AIError::Kind::serverError,
            QStringLiteral("Server error (500): M said no"), {0, 2000, 6000},
            QStringLiteral("🔴 [OpenRouterProvider] Error 500: ") + body},
        {"404 with a text code", withBody(404, errorRecordTextCode),
            AIError::Kind::modelNotAvailable,
            AIError::modelNotAvailable(QStringLiteral("M said no")).message(), {0},
            QStringLiteral("🔴 [OpenRouterProvider] 404 Not Found: M said no")},
        {"404 without a code", withBody(404, errorRecord), AIError::Kind::modelNotAvailable,
            AIError::modelNotAvailable(QStringLiteral("M said no")).message(), {0},
            QStringLiteral("🔴 [OpenRouterProvider] 404 Not Found: M said no")},
        {"404 with a numeric code is no error record", withBody(404, errorRecordNumberCode),
            AIError::Kind::modelNotAvailable,
            AIError::modelNotAvailable(QStringLiteral("Unknown model")).message(), {0}, QString()},
        {"408 is not retried", withBody(408, ""), AIError::Kind::serverError,
            QStringLiteral("Server error (408): "), {0},
            QStringLiteral("🔴 [OpenRouterProvider] Error 408: ")},
        {"429 waits what Retry-After says", retryAfter, AIError::Kind::rateLimited,
            QStringLiteral("Rate limited. Please try again in 1 seconds."), {0, 1000, 3000},
            QStringLiteral("🔴 [OpenRouterProvider] 429 Rate Limited: M said no")},
        {"429 without Retry-After waits 5 s", withBody(429, errorRecord),
            AIError::Kind::rateLimited,
            QStringLiteral("Rate limited. Please try again in 5 seconds."), {0, 5000, 15000},
            QStringLiteral("🔴 [OpenRouterProvider] 429 Rate Limited: M said no")},
        {"500", withBody(500, "boom"), AIError::Kind::serverError,
            QStringLiteral("Server error (500): boom"), {0, 2000, 6000},
            QStringLiteral("🔴 [OpenRouterProvider] Error 500: boom")},
        {"502", withBody(502, "gateway"), AIError::Kind::serverError,
            QStringLiteral("Server error (502): gateway"), {0, 2000, 6000},
            QStringLiteral("🔴 [OpenRouterProvider] Error 502: gateway")},
        {"503 with a body that is not UTF-8", withBody(503, "\xff\xfe\xfd"),
            AIError::Kind::serverError, QStringLiteral("Server error: HTTP 503"), {0, 2000, 6000},
            QStringLiteral("🔴 [OpenRouterProvider] Error 503: unknown")},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        // The fake clock runs on from row to row. Without a new origin, a row after one that
        // waited 6 s would see its first request at 6000 or later instead of 0.
        resetTimes();
        service.setDefault("/chat/completions", c.answer);
        // Created inside the loop, so the counts below cover the lines of this row alone.
        Log::Capture capture;
        const Outcome<QString> outcome = transform();
        // The assertion must come before the dereferences below: on any other outcome errorAs
        // gives an empty value. A failure here leaves the test and skips the remaining rows.
        ASSERT_TRUE(outcome.errorAs<AIError>())
            << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(outcome.errorAs<AIError>()->kind(), c.kind);
        EXPECT_EQ(outcome.errorAs<AIError>()->message(), c.message);
        EXPECT_EQ(requestTimes, c.requestTimes);
        const int redLines = capture.count(QStringLiteral("🔴"));
        if (c.logLine.isEmpty()) {
            EXPECT_EQ(redLines, 0);
        } else {
            // Ties the log to the retries: a failed attempt logs its line even when another
            // attempt follows, not just the last one.
            EXPECT_EQ(capture.count(c.logLine), int(c.requestTimes.size()));
        }
    }
}

// Transcription shares the error wording of a transform at 400, but it also logs the status and
// the full body on 🟣 lines of its own.
TEST_F(ProviderTest, TranscriptionMapsStatusesAndLogsTheErrorBody)
{
    service.setDefault("/chat/completions", withBody(400, errorRecord));
    Log::Capture capture;
    const Outcome<QString> outcome = transcribe();
    ASSERT_TRUE(outcome.errorAs<AIError>());
    EXPECT_EQ(outcome.errorAs<AIError>()->message(),
        QStringLiteral("Invalid response from AI: M said no"));
    EXPECT_TRUE(capture.contains(
        QStringLiteral("🟣 [OpenRouterProvider] Transcription Response - HTTP 400")));
    EXPECT_TRUE(capture.contains(QStringLiteral("🟣 [OpenRouterProvider] Error response: ")
        + QString::fromUtf8(errorRecord)));
}

namespace {
// One row for a reply with status 200. The loops test result first, then kind, and treat a row
// with neither as an unreadable reply, so a row must not set both.
struct BodyCase
{
    const char *name;
    // The complete HTTP body. Rows built with reply() vary the message content, the others spell
    // out the envelope itself.
    QByteArray body;
    // Exactly one of: a result, an AIError kind, or a reply the client cannot read (an
    // "Invalid response from AI: " with the decoder's words, not retried).
    std::optional<QString> result;
    // Set for a reply that was read correctly but holds no answer, such as an empty choices array
    // or a null content.
    std::optional<AIError::Kind> kind;
    bool decodingError;
    // Left empty, it means that nothing is checked, not that nothing was logged.
    QString warning; // a line that must be logged
};

// Checks the kind and the prefix and asks for some details, without fixing the decoder's own
// wording. The ASSERT returns from this helper alone; the calling loop goes on with its next
// checks.
void expectUnreadable(const Outcome<QString> &outcome)
{
    ASSERT_TRUE(outcome.errorAs<AIError>()) << localizedDescription(outcome.error).toStdString();
    EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::invalidResponse);
    EXPECT_TRUE(outcome.errorAs<AIError>()->message().startsWith(
        QStringLiteral("Invalid response from AI: ")));
    EXPECT_FALSE(outcome.errorAs<AIError>()->details().isEmpty());
}

// Wraps content as choices[0].message.content with the role that the provider insists on. A string
// holding JSON is escaped, so reply(R"({"result":"Done."})") is JSON inside JSON and has to be
// parsed twice to reach "Done.". Taking a QJsonValue also lets a row send 42 or null where a
// string belongs.
QByteArray reply(const QJsonValue &content)
{
    QJsonObject message {{"role", "assistant"}};
    message.insert("content", content);
    return QJsonDocument(QJsonObject {{"choices", QJsonArray {QJsonObject {{"message", message}}}}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

// Separates three levels of trouble. A broken envelope is an error, a sound envelope without an
// answer is emptyResponse, and content that does not fit the schema is still returned, raw and
// with a warning.
TEST_F(ProviderTest, TransformReplyBodies)
{
    const QString rawWarning = QStringLiteral(
        "⚠️ [OpenRouterProvider] Could not parse structured output, using raw content");
    // 10 MiB of text, well below the 32 MiB at which a reply is stopped, so this answer must
    // arrive whole.
    const QString hugeText(10 * 1024 * 1024, QLatin1Char('z'));
    // An expected QString() is a result that happens to be empty, while std::nullopt means no
    // result is expected. A fence is removed only if the JSON inside fits the schema: {"other":1}
    // comes back with its backticks. An empty content also counts as raw text, hence the warning
    // in that row.
    const BodyCase cases[] = {
        {"empty body", QByteArray(), std::nullopt, std::nullopt, true, {}},
        {"not JSON", QByteArrayLiteral("<html>gateway</html>"), std::nullopt, std::nullopt, true,
            {}},
        {"JSON of the wrong shape", QByteArrayLiteral("[1,2,3]"), std::nullopt, std::nullopt, true,
            {}},
        {"missing choices", QByteArrayLiteral(R"({"id":"x"})"), std::nullopt, std::nullopt, true,
            {}},
        {"a message without role",
            QByteArrayLiteral(R"({"choices":[{"message":{"content":"x"}}]})"), std::nullopt,
            std::nullopt, true, {}},
        {"content of another type", reply(42), std::nullopt, std::nullopt, true, {}},
        {"no choices", QByteArrayLiteral(R"({"choices":[]})"), std::nullopt,
            AIError::Kind::emptyResponse, false, {}},
        {"null content", reply(QJsonValue::Null), std::nullopt, AIError::Kind::emptyResponse, false,
            {}},
        {"empty content is a result", reply(""), QString(), std::nullopt, false, rawWarning},
        {"the schema object", reply(R"({"result":"Done."})"), QStringLiteral("Done."), std::nullopt,
            false, {}},
        {"an empty result is valid", reply(R"({"result":""})"), QString(), std::nullopt, false, {}},
        {"a fenced json block is unwrapped", reply("```json\n{\"result\":\"Fenced.\"}\n```"),
            QStringLiteral("Fenced."), std::nullopt, false, {}},
        {"a bare fenced block is unwrapped", reply("```\n{\"result\":\"Bare.\"}\n```"),
            QStringLiteral("Bare."), std::nullopt, false, {}},
        {"a fence around other JSON stays raw", reply("```json\n{\"other\":1}\n```"),
            QStringLiteral("```json\n{\"other\":1}\n```"), std::nullopt, false, rawWarning},
        {"plain text stays raw", reply("Just text"), QStringLiteral("Just text"), std::nullopt,
            false, rawWarning},
        {"an empty object stays raw", reply("{}"), QStringLiteral("{}"), std::nullopt, false,
            rawWarning},
        {"a result that is a number stays raw", reply(R"({"result":5})"),
            QStringLiteral(R"({"result":5})"), std::nullopt, false, rawWarning},
        {"a huge answer",
            reply(QString::fromUtf8(
                QJsonDocument(QJsonObject {{"result", hugeText}}).toJson(QJsonDocument::Compact))),
            hugeText, std::nullopt, false, {}},
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        resetTimes();
        service.setDefault("/chat/completions", Answer::json(200, c.body));
        Log::Capture capture;
        const Outcome<QString> outcome = transform();
        if (c.result) {
            // Tests that a value is present, not that it has text, so an empty result passes.
            ASSERT_TRUE(outcome.value) << localizedDescription(outcome.error).toStdString();
            EXPECT_EQ(outcome.value->size(), c.result->size());
            // Compared as a bool because EXPECT_EQ would print both strings on failure, which for
            // the huge answer means 10 MiB each. The size check above gives a readable hint
            // instead.
            EXPECT_TRUE(*outcome.value == *c.result);
            EXPECT_EQ(requestTimes.size(), 1u);
        } else if (c.kind) {
            ASSERT_TRUE(outcome.errorAs<AIError>());
            EXPECT_EQ(outcome.errorAs<AIError>()->kind(), *c.kind);
            EXPECT_EQ(requestTimes.size(), 1u);
        } else {
            expectUnreadable(outcome);
            // A single request at the row's origin: a reply that cannot be decoded is not asked
            // for again.
            EXPECT_EQ(requestTimes, (std::vector<qint64> {0}));
            EXPECT_EQ(capture.count(QStringLiteral("⏳ [AIProvider] Waiting")), 0);
        }
        if (!c.warning.isEmpty()) {
            EXPECT_TRUE(capture.contains(c.warning));
        }
    }
}

// Differs from a transform in one rule: empty content is emptyResponse here, where a transform
// returns it as an empty text. The object key is transcription_final, and a value under it that is
// not a string again falls back to the raw content.
TEST_F(ProviderTest, TranscriptionReplyBodies)
{
    const QString rawWarning = QStringLiteral("⚠️ [OpenRouterProvider] Could not parse "
                                              "structured transcription output, using raw content");
    // The last row uses the warning field for an ordinary log line: the problems list must be
    // logged while the caller still gets the plain text "Hola.".
    const BodyCase cases[] = {
        {"empty content", reply(""), std::nullopt, AIError::Kind::emptyResponse, false, {}},
        {"null content", reply(QJsonValue::Null), std::nullopt, AIError::Kind::emptyResponse, false,
            {}},
        {"missing choices", QByteArrayLiteral(R"({"object":"chat"})"), std::nullopt, std::nullopt,
            true, {}},
        {"the schema object", reply(R"({"transcription_final":"Hi there."})"),
            QStringLiteral("Hi there."), std::nullopt, false, {}},
        {"a fenced block is unwrapped",
            reply("```json\n{\"transcription_final\":\"Fenced.\"}\n```"), QStringLiteral("Fenced."),
            std::nullopt, false, {}},
        {"a number under the key stays raw", reply(R"({"transcription_final":3})"),
            QStringLiteral(R"({"transcription_final":3})"), std::nullopt, false, rawWarning},
        {"language and problems are logged",
            reply(
                R"({"transcription_final":"Hola.","audio_language":"es","audio_problems_list":["noise","echo"]})"),
            QStringLiteral("Hola."), std::nullopt, false,
            QStringLiteral("🟣 [OpenRouterProvider] Audio problems: [\"noise\", \"echo\"]")},
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        resetTimes();
        service.setDefault("/chat/completions", Answer::json(200, c.body));
        Log::Capture capture;
        const Outcome<QString> outcome = transcribe();
        if (c.result) {
            // Compares the optionals themselves, so an outcome without a value fails here instead
            // of being dereferenced.
            EXPECT_EQ(outcome.value, c.result) << localizedDescription(outcome.error).toStdString();
        } else if (c.kind) {
            ASSERT_TRUE(outcome.errorAs<AIError>());
            EXPECT_EQ(outcome.errorAs<AIError>()->kind(), *c.kind);
        } else {
            expectUnreadable(outcome);
            EXPECT_EQ(requestTimes.size(), 1u);
        }
        if (!c.warning.isEmpty()) {
            EXPECT_TRUE(capture.contains(c.warning));
        }
    }
    EXPECT_TRUE(true);
}

// Failures below HTTP reach the caller as TransportError, with a fixed 1 s between attempts
// instead of the growing back-off used for status errors.
TEST_F(ProviderTest, TransportFailuresAreRetriedOneSecondApartAndRethrownUnwrapped)
{
    struct Case
    {
        const char *name;
        QString base;
        // Empty for the refused connection, where the request never reaches the fake service; its
        // request count is then not checked either.
        std::optional<Answer> answer;
        // In seconds, per attempt. 0.3 keeps the silent row short, while 60 is too long to play a
        // part in the other two.
        double timeout;
        bool timedOut;
        // Attempts made and fake time spent: a refused connection is not tried again.
        int attempts;
        // The waits plus the time spent inside attempts. The dropped connection costs two waits,
        // 2000 ms; the silent server adds three timeouts, 3 x 300 + 2 x 1000 = 2900.
        qint64 elapsedMs;
    };
    // A valid reply of over 4000 bytes, so the break comes after a 200 status has been sent and
    // must still count as a transport failure.
    Answer dropped = Answer::json(200, FakeAIService::chatReply(QString(4000, QLatin1Char('y'))));
    dropped.dropMidBody = true;
    Answer silent;
    silent.neverAnswer = true;
    const Case cases[] = {
        {"connection refused", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
            std::nullopt, 60.0, false, 1, 0},
        {"connection dropped mid-body", service.baseURL(), dropped, 60.0, false, 3, 2000},
        // Three silent attempts of 0.3 s each beside the two waits.
        {"a server that never answers times out", service.baseURL(), silent, 0.3, true, 3, 2900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        if (c.answer) {
            service.setDefault("/chat/completions", *c.answer);
        }
        // The address and the timeout are fixed when a provider is built, so each row replaces the
        // one made by the fixture.
        provider = makeProvider(c.base, c.timeout);
        Log::Capture capture;
        const qint64 start = scope.clock.elapsedMs();
        const Outcome<QString> outcome = transform();
        const std::optional<TransportError> error = outcome.errorAs<TransportError>();
        ASSERT_TRUE(error) << localizedDescription(outcome.error).toStdString();
        // The error must not be turned into an AIError on its way through the retry code.
        EXPECT_FALSE(outcome.errorAs<AIError>());
        EXPECT_EQ(error->isTimeout(), c.timedOut);
        // The line is written for the first attempt too, so the count equals attempts and not the
        // number of repeats. Waits lie between attempts, which is why the check on "Waiting 1s"
        // expects one fewer.
        EXPECT_EQ(capture.count(QStringLiteral("🔄 [AIProvider] Retry attempt")), c.attempts);
        EXPECT_EQ(capture.count(QStringLiteral("(non-AIError)")), c.attempts);
        EXPECT_EQ(capture.count(QStringLiteral("⏳ [AIProvider] Waiting 1s before retry...")),
            c.attempts - 1);
        // Time moves in 100 ms steps, and on a loaded machine one step can fall between an
        // attempt's end and the next one's start: at most one step late per attempt.
        const qint64 elapsed = scope.clock.elapsedMs() - start;
        EXPECT_GE(elapsed, c.elapsedMs);
        // For the silent server this allows 2900 to 3200 ms.
        EXPECT_LE(elapsed, c.elapsedMs + 100 * c.attempts);
        if (c.answer) {
            EXPECT_EQ(service.requests().size(), size_t(c.attempts));
        }
    }
}

// A cancel has to work in two different states, an open exchange and a pending timer. In both, the
// caller gets CancelledError and the service sees a single request.
TEST_F(ProviderTest, CancellingAbortsTheRequestInFlightAndTheWait)
{
    // In flight: the server holds the request; the token ends it at once, without retries.
    Answer silent;
    silent.neverAnswer = true;
    service.setDefault("/chat/completions", silent);
    auto token = CancellationToken::create();
    // Cancelling on arrival makes sure the exchange is really open. A cancel before the call would
    // not test the abort of a running request.
    QObject::connect(
        &service, &FakeAIService::requestReceived, token.get(), [token] { token->cancel(); });
    Log::Capture capture;
    Outcome<QString> outcome = transcribe(QByteArrayLiteral("RIFF"), QString(), token);
    EXPECT_TRUE(outcome.errorAs<CancelledError>());
    EXPECT_EQ(service.requests().size(), 1u);
    // A cancel is not reported as a failure and does not start the back-off.
    EXPECT_EQ(capture.count(QStringLiteral("💥")), 0);
    EXPECT_EQ(capture.count(QStringLiteral("Waiting")), 0);

    // During the back-off: the wait ends at once, no further attempt.
    service.clear();
    service.setDefault("/chat/completions", Answer::json(503, QByteArrayLiteral("busy")));
    // Needs a token of its own: the first is already cancelled, and its connection to the service
    // fires again when this request arrives.
    auto second = CancellationToken::create();
    // Started without runTask, so that the test can stop between the answer and the next attempt.
    // The task runs up to its first suspension right here.
    QCoro::Task<QString> task
        = provider->transform(QStringLiteral("x"), testTextModel(), std::nullopt, second);
    // Until the answer is in and the wait before the next attempt has begun.
    while (service.requests().empty() || AIHTTPClient::activeCount() > 0) {
        // Handles real network events while the fake clock is not being driven, so the back-off
        // cannot run out before the cancel.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Proves that a timer is pending; without it the cancel below could hit some other state and
    // the test would still pass.
    ASSERT_GT(scope.clock.pendingCount(), 0);
    second->cancel();
    // Resumes the task to its end. If the cancel were ignored, the clock would run through the
    // back-off and a second request would show up below.
    outcome = runTask(std::move(task), &scope.clock);
    EXPECT_TRUE(outcome.errorAs<CancelledError>());
    EXPECT_EQ(service.requests().size(), 1u);
    // The cancelled wait must take its timer off the clock too.
    EXPECT_EQ(scope.clock.pendingCount(), 0);
}

// Two limits are covered, the size of a reply and its total duration. Both end the transform after
// a single attempt, unlike the transport failures above.
TEST_F(ProviderTest, RepliesPastTheirBoundsAreStoppedAndToldInWordsThatFit)
{
    struct Case
    {
        const char *name;
        Answer answer;
        AIError::Kind kind;
        QString message;
        // Fake time from the first request to the error; neither is tried again.
        qint64 elapsedMs;
    };
    // 40 << 20 is 41,943,040 bytes, against a bound of 32 MiB or 33,554,432.
    const QByteArray huge(40 << 20, 'x');
    Answer declared = Answer::json(200, huge);
    Answer undeclared = Answer::json(200, huge);
    // With no announced length the client cannot refuse the reply by its headers and has to count
    // bytes as they arrive.
    undeclared.omitLength = true;
    // 4000 bytes at one per 100 ms would take 400 s; each byte keeps the inactivity timer alive.
    Answer trickling = Answer::json(200, FakeAIService::chatReply(QString(4000, QLatin1Char('y'))));
    trickling.trickleIntervalMs = 100;
    const QString tooLarge = QStringLiteral(
        "Invalid response from AI: The reply was larger than 32 MiB and was stopped.");
    const Case cases[] = {
        {"a 40 MiB body announced by its length", declared, AIError::Kind::invalidResponse,
            tooLarge, 0},
        {"a 40 MiB body that ends with the connection", undeclared, AIError::Kind::invalidResponse,
            tooLarge, 0},
        {"a reply trickling one byte per 100 ms ends with the shared deadline", trickling,
            AIError::Kind::timeout, AIError::timeout().message(), RequestDeadline::defaultBudgetMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        service.setDefault("/chat/completions", c.answer);
        Log::Capture capture;
        const qint64 start = scope.clock.elapsedMs();
        const Outcome<QString> outcome = transform();
        ASSERT_TRUE(outcome.errorAs<AIError>())
            << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(outcome.errorAs<AIError>()->kind(), c.kind);
        EXPECT_EQ(outcome.errorAs<AIError>()->message(), c.message);
        EXPECT_EQ(service.requests().size(), 1u);
        EXPECT_EQ(capture.count(QStringLiteral("🔄 [AIProvider] Retry attempt")), 1);
        // Exact, with no slack: stopping an oversized body takes no fake time at all, and the
        // trickling reply ends right on the deadline.
        EXPECT_EQ(scope.clock.elapsedMs() - start, c.elapsedMs);
    }

    // One exchange on its own still ends at the client's 120 s bound.
    service.clear();
    service.setDefault("/chat/completions", trickling);
    // Calling the client directly leaves out the provider's shared deadline. The same trickling
    // answer then runs into the exchange's own limit and gives a TransportError with a description
    // instead of AIError::timeout.
    QNetworkRequest request(QUrl(service.baseURL() + QStringLiteral("/chat/completions")));
    const qint64 start = scope.clock.elapsedMs();
    const Outcome<HTTPResponse> alone
        = runTask(AIHTTPClient::send(request, QByteArrayLiteral("POST"), QByteArrayLiteral("{}"),
                      {}, AIHTTPClient::chatCompletionLimits),
            &scope.clock);
    ASSERT_TRUE(alone.errorAs<TransportError>());
    EXPECT_EQ(alone.errorAs<TransportError>()->description(),
        QStringLiteral("The request took longer than 120 s and was stopped."));
    EXPECT_EQ(scope.clock.elapsedMs() - start, 120000);
}

// The deadline covers attempts and waits together. A wait that would end past it is not begun, and
// an attempt still running when it comes is cut off.
TEST_F(ProviderTest, EveryAttemptSharesOneDeadlineFromTheFirstByteSent)
{
    Answer silent;
    silent.neverAnswer = true;
    // Builds the same 429 with a different header value, so the rows differ in nothing but the
    // requested wait.
    const auto limited = [](const char *retryAfter) {
        Answer answer = withBody(429, errorRecord);
        answer.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray(retryAfter)));
        return answer;
    };
    struct Case
    {
        const char *name;
        Answer answer;
        QString message;
        std::vector<qint64> requestTimes;
        // When the deadline itself ends it; none when the last answer does.
        std::optional<qint64> elapsedMs;
    };
    // The limit is 90 s. With 40 s the retry goes out at 40000, and the doubled wait of 80 s would
    // end at 120 s, so the second answer is final. With 120 s not even one wait fits. For the
    // silent service 60 s of idling plus a 1 s wait puts the second request at 61000; its own
    // timeout would fall at 121 s, so the deadline ends it first.
    const Case cases[] = {
        // 40 s, then 80 s would pass the deadline: the rate limit is told at once.
        {"a Retry-After that fits once", limited("40"),
            QStringLiteral("Rate limited. Please try again in 40 seconds."), {0, 40000},
            std::nullopt},
        {"a Retry-After past the deadline", limited("120"),
            QStringLiteral("Rate limited. Please try again in 120 seconds."), {0}, std::nullopt},
        // A date already past: no wait but one step of the test's clock.
        {"a Retry-After as an HTTP date", limited("Wed, 21 Oct 2015 07:28:00 GMT"),
            QStringLiteral("Rate limited. Please try again in 0 seconds."), {0, 100, 200},
            std::nullopt},
        // Last, as its silent connection stays open: the first attempt idles out at 60 s, the
        // second is cut at 90 s, never a third.
        {"a service that never answers", silent, AIError::timeout().message(), {0, 61000}, 90000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        service.setDefault("/chat/completions", c.answer);
        resetTimes();
        Log::Capture capture;
        const Outcome<QString> outcome = transform();
        ASSERT_TRUE(outcome.errorAs<AIError>())
            << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(outcome.errorAs<AIError>()->message(), c.message);
        EXPECT_EQ(requestTimes, c.requestTimes);
        if (c.elapsedMs) {
            // resetTimes stored the fake time just before the call, so timeOrigin serves as the
            // start of the row.
            EXPECT_EQ(scope.clock.elapsedMs() - timeOrigin, *c.elapsedMs);
        }
    }
}

// A result of 0 means that no wait is needed, std::nullopt that the header holds nothing usable;
// callers must keep the two apart. The current time is passed in, so dates are measured against a
// fixed moment: 07:28:30 is 30 s ahead, and 07:27:00, a minute ago, becomes 0 and not -60. A
// negative number of seconds is rejected and not raised to 0.
TEST(RetryAfterTest, SecondsAndDatesAreRead)
{
    const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter("7", now), 7.0);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter(" 0 ", now), 0.0);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter("Wed, 21 Oct 2015 07:28:30 GMT", now), 30.0);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter("Wed, 21 Oct 2015 07:27:00 GMT", now), 0.0);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter("-3", now), std::nullopt);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter("soon", now), std::nullopt);
    EXPECT_EQ(AIHTTPClient::parseRetryAfter("", now), std::nullopt);
}

// A value with a control character is refused before anything is sent, and the error names the
// header without repeating its value.
TEST_F(ProviderTest, AHeaderValueWithALineBreakNeverReachesTheWire)
{
    const auto request = [this](const QByteArray &title) {
        QNetworkRequest r(QUrl(service.baseURL() + QStringLiteral("/models")));
        r.setRawHeader("X-Title", title);
        return runTask(AIHTTPClient::send(r, QByteArrayLiteral("GET"), QByteArray(), {},
                           AIHTTPClient::modelListLimits),
            &scope.clock);
    };
    // Covers CR LF, a lone LF and another control byte. The last literal is split because the hex
    // escape would otherwise take in the b and read \x01b.
    for (const QByteArray &value : {QByteArray("Tavrin\r\nX-Injected: 1"), QByteArray("a\nb"),
             QByteArray("a\x01"
                        "b")}) {
        SCOPED_TRACE(value.toStdString());
        const Outcome<HTTPResponse> refused = request(value);
        const std::optional<TransportError> error = refused.errorAs<TransportError>();
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->description().contains(QStringLiteral("X-Title")));
        EXPECT_FALSE(error->description().contains(QString::fromLatin1(value)));
    }
    // The marker goes out after the refused ones: it is the only request the server saw.
    const Outcome<HTTPResponse> marker = request("Tavrin");
    // Asks for some HTTP response, whatever its status; what matters is the header that the
    // service received.
    ASSERT_TRUE(marker.value);
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].header("X-Title"), QByteArray("Tavrin"));
}
