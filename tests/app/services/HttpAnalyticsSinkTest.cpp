/*
 * Checks when analytics signals leave the machine and what they look like on the wire. The sink is
 * built with or without an endpoint, configured with an app ID and then given a signal; the tests
 * read the log, the posted count or the request that reached a local fake server.
 */
#include "app/services/HttpAnalyticsSink.h"

#include "platform/core/Log.h"
#include "tests/support/lib/FakeAIService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString appId = QStringLiteral("11111111-2222-3333-4444-555555555555");

TEST(HttpAnalyticsSink, WithoutAnEndpointOnlyLogs)
{
    // The default build has no endpoint.
    EXPECT_TRUE(HttpAnalyticsSink::buildEndpoint().isEmpty());
    // Capturing starts before the send, so the "not sent" line is caught.
    Log::Capture capture;
    HttpAnalyticsSink sink;
    sink.configure(appId);
    sink.send(QStringLiteral("TavrinAI.AppLaunched"), {});
    EXPECT_FALSE(sink.sendsToNetwork());
    EXPECT_EQ(sink.postedCount(), 0);
    EXPECT_TRUE(capture.contains(QStringLiteral("not sent: TavrinAI.AppLaunched")));
}

TEST(HttpAnalyticsSink, RefusesPlainHttpToAnotherHost)
{
    HttpAnalyticsSink sink(QUrl(QStringLiteral("http://analytics.example.com/signals")));
    sink.configure(appId);
    // Sending to a refused endpoint is allowed; it just leaves the posted count at zero.
    sink.send(QStringLiteral("TavrinAI.AppLaunched"), {});
    EXPECT_FALSE(sink.sendsToNetwork());
    EXPECT_EQ(sink.postedCount(), 0);
}

TEST(HttpAnalyticsSink, PostsEachSignalAsJson)
{
    FakeAIService server;
    ASSERT_TRUE(server.start());
    server.setDefault("/signals", FakeAIService::Answer::json(200, QByteArray("{}")));
    HttpAnalyticsSink sink(QUrl(server.baseURL() + QStringLiteral("/signals")));
    sink.configure(appId);
    sink.send(QStringLiteral("TavrinAI.Usage.Hourly"),
        {{QStringLiteral("transcription_count"), QStringLiteral("3")}});
    // The post completes in the event loop, which qWaitFor() keeps running. ASSERT stops the test
    // here if nothing arrived, since front() on an empty list is undefined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount("/signals") == 1; }, 10000));
    const FakeAIService::Request request = server.requests("/signals").front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const QJsonObject body = request.jsonBody();
    EXPECT_EQ(body.value("appID").toString(), appId);
    EXPECT_EQ(body.value("type").toString(), QStringLiteral("TavrinAI.Usage.Hourly"));
    // toString() gives an empty string for a JSON number, so this also checks that the count
    // travels as the string "3".
    EXPECT_EQ(body.value("payload").toObject().value("transcription_count").toString(),
        QStringLiteral("3"));
    EXPECT_FALSE(body.contains("user"));
}

} // namespace
