#include "ProviderFixture.h"

#include "app/ai/AIServiceSettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

TEST(AIServiceSettingsTest, OnlyHttpsOrLoopbackHttpIsAccepted)
{
    const struct
    {
        const char *address;
        bool accepted;
    } cases[] = {
        {"https://openrouter.ai/api/v1", true},
        {"https://proxy.example.com:8443/v1", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.10.0.3/v1", true},
        {"http://localhost:9000/api", true},
        {"http://[::1]:9000", true},
        {"http://192.168.1.5:8080", false},
        {"http://openrouter.ai/api/v1", false},
        {"http://127.0.0.1.evil.example/v1", false},
        {"ftp://127.0.0.1/", false},
        {"https://user:pass@example.com/v1", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(AIServiceSettings::isAcceptableBaseURL(QString::fromUtf8(c.address)), c.accepted);
    }
}

TEST(AIServiceSettingsTest, TheEnvironmentOverridesTheBuiltInAddress)
{
    const QByteArray saved = qgetenv("TAVRIN_AI_BASE_URL");
    qunsetenv("TAVRIN_AI_BASE_URL");
    const QString builtIn = AIServiceSettings::baseURL();
    EXPECT_TRUE(builtIn.startsWith(QStringLiteral("https://"))
        || builtIn.startsWith(QStringLiteral("http://127.")));
    EXPECT_FALSE(builtIn.endsWith(QLatin1Char('/')));

    qputenv("TAVRIN_AI_BASE_URL", "http://127.0.0.1:4321/api/v1/");
    EXPECT_EQ(AIServiceSettings::baseURL(), QStringLiteral("http://127.0.0.1:4321/api/v1"));
    Log::Capture capture;
    qputenv("TAVRIN_AI_BASE_URL", "http://10.0.0.2/api/v1");
    EXPECT_EQ(AIServiceSettings::baseURL(), builtIn) << "the key must never travel in the clear";
    if (saved.isNull()) {
        qunsetenv("TAVRIN_AI_BASE_URL");
    } else {
        qputenv("TAVRIN_AI_BASE_URL", saved);
    }
}

TEST_F(ProviderTest, AHugeErrorBodyIsKeptInTheErrorAndShortenedInTheLog)
{
    const QByteArray huge(10 * 1024 * 1024, 'e');
    service.setDefault("/chat/completions", FakeAIService::Answer::json(402, huge));
    Log::Capture capture;
    const Outcome<QString> outcome = transform();
    ASSERT_TRUE(outcome.errorAs<AIError>());
    EXPECT_EQ(outcome.errorAs<AIError>()->serverMessage()->size(), huge.size());
    for (const QString &line : capture.lines()) {
        EXPECT_LT(line.size(), 10000);
    }
    EXPECT_TRUE(capture.contains(QStringLiteral("(10485760 bytes in all)")));
}

// The fake service as its own process, as the dictation and end-to-end tests run it.
TEST_F(ProviderTest, TheStandaloneFakeServiceServesAScriptAndRecordsRequests)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("script.json"));
    const QString received = dir.filePath(QStringLiteral("requests.jsonl"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"answers":{"/chat/completions":[{"status":503,"body":"busy"},)"
               R"({"content":"{\"result\":\"From the script.\"}"}]}})");
    file.close();

    QProcess process;
    process.start(QStringLiteral(TAVRIN_FAKE_AI_SERVICE),
        {QStringLiteral("--script"), script, QStringLiteral("--requests"), received});
    ASSERT_TRUE(process.waitForReadyRead(10000));
    const QByteArray line = process.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("PORT ")) << line.constData();
    provider = makeProvider(
        QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5)), 60.0);

    const Outcome<QString> outcome = transform();
    EXPECT_EQ(outcome.value, QStringLiteral("From the script."))
        << localizedDescription(outcome.error).toStdString();
    process.terminate();
    process.waitForFinished(5000);

    QFile log(received);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(first.value("path").toString(), QStringLiteral("/chat/completions"));
    EXPECT_EQ(first.value("headers").toArray().at(0).toArray().size(), 2);
    EXPECT_TRUE(first.value("body").toString().contains(QStringLiteral("\"ai_transform\"")));
}
