#pragma once

#include "app/ai/AIHTTPClient.h"
#include "app/ai/AITranscriptionService.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/dictation/TranscriptionService.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "tests/app/ai/AITestSupport.h"
#include "tests/support/lib/FakeAIService.h"
#include <QNetworkAccessManager>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

// The AI half of a dictation for tests: the fake AI service on 127.0.0.1, the real provider
// and facade pointed at it, a key in a memory key store and a snippet store of its own.
struct AIStack
{
    AIStack()
    {
        service.start();
        setKey(QStringLiteral("sk-or-v1-dictation-test-key"));
        facade = std::make_unique<AITranscriptionService>(env.config,
            std::make_unique<OpenRouterProvider>(
                QStringLiteral("OpenRouter"), service.baseURL(), env.config, 3, 60.0));
        transcription = std::make_unique<TranscriptionService>(*facade, env.config, snippets);
    }

    // Replies and connections go away on the event loop; let them before the test ends.
    ~AIStack()
    {
        // A request still arriving while the stack winds down must not reach the test's
        // observers, whose captures may already be gone.
        QObject::disconnect(&service, &FakeAIService::requestReceived, nullptr, nullptr);
        AIHTTPClient::shared().clearConnectionCache();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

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

    // The chat answer the provider reads as a transcription of text.
    static FakeAIService::Answer transcriptionAnswer(const QString &text, int delayMs = 0)
    {
        const QJsonObject content {{"transcription_final", text}, {"result", text}};
        FakeAIService::Answer answer = FakeAIService::Answer::json(200,
            FakeAIService::chatReply(
                QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))));
        answer.delayMs = delayMs;
        return answer;
    }
    void answerAlways(const FakeAIService::Answer &answer)
    {
        service.setDefault("/chat/completions", answer);
    }
    int requests() const { return service.requestCount("/chat/completions"); }

    // A small file to transcribe (the fake service does not listen to it).
    QString writeRecording(const QString &name = QStringLiteral("recording.wav"))
    {
        const QString path = env.dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArrayLiteral("RIFF\x24\0\0\0WAVEfmt ").append(QByteArray(64, '\0')));
        return path;
    }

    AITestEnvironment env;
    FakeAIService service;
    TextSnippetManager snippets {env.defaults};
    std::unique_ptr<AITranscriptionService> facade;
    std::unique_ptr<TranscriptionService> transcription;
};
