/*
 * Gives the provider tests a complete setting: a fake clock, an environment with a stored key, a
 * local fake service and an OpenRouterProvider pointed at it. SetUp starts the service before
 * building the provider, which needs its address, and connects to its request signal to note
 * arrival times. transform and transcribe start a provider call and let runTask drive it to an
 * outcome on the fake clock. TearDown undoes the global hook and drains the event loop, so that
 * one test leaves nothing behind for the next.
 */
#pragma once

#include "AITestSupport.h"

#include "app/ai/AIError.h"
#include "app/ai/DecodingError.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/ai/TransportError.h"
#include "platform/core/Log.h"
#include "tests/support/lib/FakeAIService.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

inline const QString testKey = QStringLiteral("sk-or-v1-0123456789abcdefSECRET");

// Lists audio among its inputs and response_format as its parameter, where the text model takes
// text alone and lists structured_outputs. AIModel is filled by position, so the order of the
// values matters.
inline AIModel testVoiceModel()
{
    return AIModel {QStringLiteral("test/voice"), QStringLiteral("Test Voice"), 1000,
        {QStringLiteral("text"), QStringLiteral("audio")}, {QStringLiteral("text")},
        {QStringLiteral("response_format")}, std::nullopt};
}

inline AIModel testTextModel()
{
    return AIModel {QStringLiteral("test/text"), QStringLiteral("Test Text"), 1000,
        {QStringLiteral("text")}, {QStringLiteral("text")}, {QStringLiteral("structured_outputs")},
        std::nullopt};
}

// A port on 127.0.0.1 where nothing listens.
inline quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port. The number must be read before
    // close(), after which serverPort() returns 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The headers among names, in the order they arrived.
inline QList<QByteArray> headersAmong(
    const FakeAIService::Request &request, const QList<QByteArray> &names)
{
    // Names match without regard to case but are returned as the client spelled them: "x-title"
    // matches "X-Title" and stays "x-title". A header sent twice is listed twice.
    QList<QByteArray> found;
    for (const QByteArray &name : request.headerNames()) {
        for (const QByteArray &wanted : names) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                found.append(name);
            }
        }
    }
    return found;
}

inline const QList<QByteArray> clientHeaders {
    "Authorization", "Content-Type", "HTTP-Referer", "X-Title"};

class ProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        // Stored under service/account, the same id that setKey builds; the two must stay alike.
        env.keys
            .items[AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey]
            = testKey;
        provider = makeProvider(service.baseURL(), 60.0);
        // Held while the server holds back every exchange the client has in flight: no request
        // started since the last one arrived (attempts refused earlier no longer count).
        QObject::connect(&service, &FakeAIService::requestReceived, &service,
            [this] { startedAtLastArrival = AIHTTPClient::startedCount(); });
        // A process-wide hook whose lambda captures this fixture, so TearDown has to clear it
        // before the object goes away.
        networkHeld() = [this] {
            return service.isHolding() && service.holdingCount() >= AIHTTPClient::activeCount()
                && startedAtLastArrival == AIHTTPClient::startedCount();
        };
        QObject::connect(&service, &FakeAIService::requestReceived, &service,
            [this] { requestTimes.push_back(Clock::shared().elapsedMs() - timeOrigin); });
    }

    void TearDown() override
    {
        networkHeld() = nullptr;
        // Replies and connections go away on the event loop; let them before the next test.
        AIHTTPClient::shared().clearConnectionCache();
        // Deleting one object can post further events, hence several rounds. processEvents alone
        // does not carry out deferred deletions here, so they are sent explicitly first.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Starts at -1, which no count of started requests can equal, so the network does not pass for
    // held before a first arrival.
    int startedAtLastArrival = -1;

    // Allows 3 attempts; timeout is in seconds and applies to each attempt.
    std::unique_ptr<OpenRouterProvider> makeProvider(const QString &base, double timeout)
    {
        return std::make_unique<OpenRouterProvider>(
            QStringLiteral("OpenRouter"), base, env.config, 3, timeout);
    }

    Outcome<QString> transform(const QString &prompt = QStringLiteral("Fix this text"),
        std::optional<QString> systemPrompt = std::nullopt, CancellationTokenPtr token = {})
    {
        return runTask(
            provider->transform(prompt, testTextModel(), systemPrompt, token), &scope.clock);
    }

    // The default audio contains zero bytes. QByteArrayLiteral keeps them, whereas a QByteArray
    // made from a plain C string would end at the first.
    Outcome<QString> transcribe(
        const QByteArray &audio = QByteArrayLiteral("RIFF\x24\0\0\0WAVEfmt "),
        const QString &dictionary = QStringLiteral("Zundra, Tavrin"),
        CancellationTokenPtr token = {})
    {
        return runTask(provider->transcribe(audio, dictionary, QStringLiteral("be brief"),
                           QStringLiteral("Files"), testVoiceModel(), token),
            &scope.clock);
    }

    // std::nullopt removes the entry, while an empty string is stored as a key that exists but is
    // empty.
    void setKey(const std::optional<QString> &key)
    {
        const QString id
            = AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey;
        if (key) {
            env.keys.items[id] = *key;
        } else {
            env.keys.items.erase(id);
        }
    }

    // Members are destroyed in reverse order, so the provider goes before the service and the
    // environment it was built from, and the clock scope outlasts them all.
    FakeClockScope scope;
    AITestEnvironment env;
    FakeAIService service;
    std::unique_ptr<OpenRouterProvider> provider;
    // Fake times of the requests since the last resetTimes().
    std::vector<qint64> requestTimes;
    qint64 timeOrigin = 0;
    // Call it before the request to be measured. With the clock at 6000, a request arriving at
    // 8000 is then recorded as 2000.
    void resetTimes()
    {
        requestTimes.clear();
        timeOrigin = scope.clock.elapsedMs();
    }
};
