#include "ProviderFixture.h"

#include "app/ai/TranscriptionPrompt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {
QJsonObject schema(const QString &name, const QString &key, const QString &description)
{
    return QJsonDocument::fromJson(
        QStringLiteral(
            R"({"type":"json_schema","json_schema":{"name":"%1","strict":true,"schema":{"type":"object",)"
            R"("properties":{"%2":{"type":"string","description":"%3"}},"required":["%2"],)"
            R"("additionalProperties":false}}})")
            .arg(name, key, description)
            .toUtf8())
        .object();
}
} // namespace

TEST_F(ProviderTest, TranscriptionSendsTheAudioPartAndTheSchema)
{
    const QByteArray audio = QByteArrayLiteral("OggS\0\x02 any container bytes \xff\xfe");
    const Outcome<QString> outcome = transcribe(audio);
    ASSERT_EQ(outcome.value, QStringLiteral("Hello world"))
        << localizedDescription(outcome.error).toStdString();
    ASSERT_EQ(service.requests().size(), 1u);
    const FakeAIService::Request &request = service.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/chat/completions");
    EXPECT_EQ(headersAmong(request, clientHeaders), clientHeaders);
    // Everything on the wire, Qt's own headers around ours.
    EXPECT_EQ(request.headerNames(),
        (QList<QByteArray> {"Host", "Authorization", "Content-Type", "HTTP-Referer", "X-Title",
            "Content-Length", "Connection", "Accept-Encoding", "Accept-Language", "User-Agent"}));
    EXPECT_EQ(request.header("Authorization"), "Bearer " + testKey.toUtf8());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("HTTP-Referer"), AIServiceSettings::productURL().toUtf8());
    EXPECT_FALSE(AIServiceSettings::productURL().isEmpty());
    EXPECT_EQ(request.header("X-Title"), "Tavrin AI");
    EXPECT_EQ(request.body, QJsonDocument(request.jsonBody()).toJson(QJsonDocument::Compact))
        << "compact JSON";

    QJsonObject expected {
        {"model", "test/voice"},
        {"messages",
            QJsonArray {
                QJsonObject {{"role", "system"},
                    {"content", buildTranscriptionSystemPrompt(QStringLiteral("Zundra, Tavrin"))}},
                QJsonObject {{"role", "user"},
                    {"content",
                        QJsonArray {QJsonObject {{"type", "text"},
                                        {"text", "Transcribe this audio recording:"}},
                            QJsonObject {{"type", "input_audio"},
                                {"input_audio",
                                    QJsonObject {{"data", QString::fromLatin1(audio.toBase64())},
                                        {"format", "wav"}}}}}}}}},
        {"reasoning", QJsonObject {{"effort", "low"}}},
        {"provider", QJsonObject {{"sort", "latency"}}},
        {"temperature", 0},
        {"stream", false},
        {"response_format",
            schema("transcription_result", "transcription_final",
                "The final transcription after cleanup")},
    };
    EXPECT_EQ(request.jsonBody(), expected);
}

TEST_F(ProviderTest, InstructionsAndFocusedAppAreNotSent)
{
    const QByteArray audio = QByteArrayLiteral("RIFF....WAVE");
    runTask(provider->transcribe(
                audio, QString(), QStringLiteral("one"), QStringLiteral("Files"), testVoiceModel()),
        &scope.clock);
    runTask(provider->transcribe(
                audio, QString(), QStringLiteral("two"), std::nullopt, testVoiceModel()),
        &scope.clock);
    ASSERT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(service.requests()[0].body, service.requests()[1].body);
}

TEST_F(ProviderTest, TransformSendsTheSystemMessageOnlyWhenGiven)
{
    const struct
    {
        const char *name;
        std::optional<QString> systemPrompt;
        QJsonArray messages;
    } cases[] = {
        {"absent", std::nullopt,
            QJsonArray {QJsonObject {{"role", "user"}, {"content", "Fix this text"}}}},
        {"empty", QString(),
            QJsonArray {QJsonObject {{"role", "system"}, {"content", ""}},
                QJsonObject {{"role", "user"}, {"content", "Fix this text"}}}},
        {"given", QStringLiteral("Be terse."),
            QJsonArray {QJsonObject {{"role", "system"}, {"content", "Be terse."}},
                QJsonObject {{"role", "user"}, {"content", "Fix this text"}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        const Outcome<QString> outcome = transform(QStringLiteral("Fix this text"), c.systemPrompt);
        EXPECT_EQ(outcome.value, QStringLiteral("Hello world"));
        ASSERT_EQ(service.requests().size(), 1u);
        const FakeAIService::Request &request = service.requests().front();
        EXPECT_EQ(headersAmong(request, clientHeaders), clientHeaders);
        const QJsonObject expected {
            {"model", "test/text"},
            {"messages", c.messages},
            {"response_format",
                schema("ai_transform", "result",
                    "The result of the AI transformation based on the user prompt.")},
            {"temperature", 0},
            {"provider", QJsonObject {{"sort", "latency"}}},
            {"stream", false},
            {"reasoning", QJsonObject {{"effort", "low"}}},
        };
        EXPECT_EQ(request.jsonBody(), expected);
    }
}

TEST_F(ProviderTest, WithoutAKeyNothingIsSentAndNothingRetried)
{
    for (const std::optional<QString> &key :
        {std::optional<QString>(), std::optional<QString>(QString())}) {
        setKey(key);
        Log::Capture capture;
        const Outcome<QString> transcription = transcribe();
        const Outcome<QString> transformed = transform();
        ASSERT_TRUE(transcription.errorAs<AIError>());
        EXPECT_EQ(transcription.errorAs<AIError>()->kind(), AIError::Kind::noAPIKey);
        ASSERT_TRUE(transformed.errorAs<AIError>());
        EXPECT_EQ(transformed.errorAs<AIError>()->kind(), AIError::Kind::noAPIKey);
        const Outcome<bool> valid = runTask(provider->validateAPIKey(), &scope.clock);
        EXPECT_EQ(valid.value, false);
        EXPECT_TRUE(service.requests().empty());
        EXPECT_EQ(capture.count(QStringLiteral("[AIProvider]")), 0);
    }
}

TEST_F(ProviderTest, TheKeyIsReadOnceForAllAttempts)
{
    service.enqueue(
        "/chat/completions", FakeAIService::Answer::json(500, QByteArrayLiteral("down")));
    QObject::connect(&service, &FakeAIService::requestReceived, &service,
        [this] { setKey(QStringLiteral("sk-changed-in-settings")); });
    const Outcome<QString> outcome = transform();
    EXPECT_EQ(outcome.value, QStringLiteral("Hello world"));
    ASSERT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(service.requests()[1].header("Authorization"), "Bearer " + testKey.toUtf8());
}

TEST_F(ProviderTest, KeyCheckAsksForTheKeyRecordWithOnlyTheAuthorizationHeader)
{
    struct Case
    {
        const char *name;
        FakeAIService::Answer answer;
        std::optional<bool> valid;
        std::optional<AIError::Kind> error;
    };
    const Case cases[] = {
        {"200 with a key record",
            FakeAIService::Answer::json(200, QByteArrayLiteral(R"({"data":{"label":"x"}})")), true,
            std::nullopt},
        {"401 is a wrong key",
            FakeAIService::Answer::json(
                401, QByteArrayLiteral(R"({"error":{"message":"No auth"}})")),
            false, std::nullopt},
        {"200 that is no key record",
            FakeAIService::Answer::json(200, QByteArrayLiteral("<html>portal</html>")),
            std::nullopt, AIError::Kind::invalidResponse},
        {"429 is not a wrong key", FakeAIService::Answer::json(429, QByteArray()), std::nullopt,
            AIError::Kind::rateLimited},
        {"500 is not a wrong key", FakeAIService::Answer::json(500, QByteArrayLiteral("oops")),
            std::nullopt, AIError::Kind::serverError},
        {"503 is not a wrong key", FakeAIService::Answer::json(503, QByteArray()), std::nullopt,
            AIError::Kind::serverError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.clear();
        service.enqueue("/key", c.answer);
        Log::Capture capture;
        const Outcome<bool> outcome = runTask(provider->validateAPIKey(), &scope.clock);
        ASSERT_EQ(service.requests().size(), 1u) << "never retried";
        const FakeAIService::Request &request = service.requests().front();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/key");
        EXPECT_EQ(headersAmong(request, clientHeaders), QList<QByteArray> {"Authorization"});
        EXPECT_EQ(request.headerNames(),
            (QList<QByteArray> {"Host", "Authorization", "Connection", "Accept-Encoding",
                "Accept-Language", "User-Agent"}));
        EXPECT_EQ(request.header("Authorization"), "Bearer " + testKey.toUtf8());
        EXPECT_TRUE(
            capture.contains(QStringLiteral("🔑 [OpenRouterProvider] Validate - API key length: %1")
                                 .arg(testKey.size())));
        EXPECT_EQ(outcome.value, c.valid);
        if (c.error) {
            ASSERT_TRUE(outcome.errorAs<AIError>());
            EXPECT_EQ(outcome.errorAs<AIError>()->kind(), *c.error);
        }
    }
}

TEST_F(ProviderTest, TransformLogsItsStepsInOrderAndNeverTheKey)
{
    Log::Capture capture;
    const QString prompt(120, QLatin1Char('a'));
    const Outcome<QString> outcome = transform(prompt);
    ASSERT_EQ(outcome.value, QStringLiteral("Hello world"));
    QStringList heads;
    for (const QString &line : capture.lines()) {
        heads.append(line.section(QRegularExpression(QStringLiteral("[0-9]")), 0, 0));
    }
    const QStringList expected {
        QStringLiteral("🟣 [OpenRouterProvider] transform() entry"),
        QStringLiteral("🔑 [OpenRouterProvider] Transform - API key length: "),
        QStringLiteral("🔄 [AIProvider] Retry attempt "),
        QStringLiteral("🟣 [OpenRouterProvider] sendTransformRequest() entry"),
        QStringLiteral("🟣 [OpenRouterProvider] Transform Request built in "),
        QStringLiteral("🟣   Model: test/text"),
        QStringLiteral("🟣   Prompt length: "),
        QStringLiteral("🟣   Body size: "),
        QStringLiteral("🟣 [OpenRouterProvider] HTTP Metrics Breakdown:"),
        QStringLiteral("🟣   DNS lookup: "),
        QStringLiteral("🟣   TCP connect: "),
        QStringLiteral("🟣   Request send: "),
        QStringLiteral("🟣   Server processing (TTFB): "),
        QStringLiteral("🟣   Response download: "),
        QStringLiteral("🟣   Connection reused: false"),
        QStringLiteral("🟣   Protocol: http/"),
        QStringLiteral("🟣 [OpenRouterProvider] HTTP request completed in "),
        QStringLiteral("🟣 [OpenRouterProvider] Response parsed in "),
        QStringLiteral("🟣 [OpenRouterProvider] sendTransformRequest() exit [Total: "),
        QStringLiteral("✅ [AIProvider] Attempt "),
        QStringLiteral("🟣 [OpenRouterProvider] transform() exit [Total: "),
    };
    EXPECT_EQ(heads, expected);
    EXPECT_TRUE(capture.contains(QStringLiteral("🟣   Prompt length: 120 chars")));
    EXPECT_TRUE(capture.contains(QStringLiteral("API key length: %1").arg(testKey.size())));
    for (const QString &line : capture.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("0123456789abcdef"))) << line.toStdString();
        EXPECT_FALSE(line.contains(prompt)) << "prompt text logged";
    }
}

TEST_F(ProviderTest, TranscriptionLogsSizesAndNeverTheAudioOrKey)
{
    Log::Capture capture;
    const QByteArray audio(3000, 'x');
    transcribe(audio);
    EXPECT_TRUE(
        capture.contains(QStringLiteral("🟣 [OpenRouterProvider] Transcription Request:")));
    EXPECT_TRUE(capture.contains(QStringLiteral("🟣   Model: test/voice")));
    EXPECT_TRUE(capture.contains(QStringLiteral("🟣   Audio size: 3000 bytes")));
    EXPECT_TRUE(capture.contains(QStringLiteral("🟣   Audio base64 length: 4000 chars")));
    EXPECT_TRUE(capture.contains(
        QStringLiteral("🟣 [OpenRouterProvider] Transcription Response - HTTP 200")));
    for (const QString &line : capture.lines()) {
        EXPECT_FALSE(line.contains(testKey.mid(8, 10)));
        EXPECT_FALSE(line.contains(QString::fromLatin1(audio.toBase64().left(40))));
        EXPECT_FALSE(line.contains(QStringLiteral("Hello world"))) << "transcript logged";
    }
}

TEST_F(ProviderTest, KeyCheckPassesTransportFailuresOnWithoutRetrying)
{
    provider = makeProvider(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()), 60.0);
    Log::Capture capture;
    const Outcome<bool> outcome = runTask(provider->validateAPIKey(), &scope.clock);
    EXPECT_TRUE(outcome.errorAs<TransportError>());
    EXPECT_EQ(capture.count(QStringLiteral("[AIProvider]")), 0);
}
