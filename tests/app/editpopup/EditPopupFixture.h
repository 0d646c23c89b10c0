/*
 * Assembles a working edit popup model whose AI requests go to a local fake service and whose
 * audio comes from a buffer in memory. The constructor prepares the recorder and the cached
 * catalogue, then builds catalogue, configuration, transform service and model in that order, as
 * each is passed on to a later one. Tests act on the model, run the event loop through the settle
 * helpers and read back what the service received.
 */
#pragma once

#include "app/ai/AITransformService.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/editpopup/EditPopupViewModel.h"
#include "tests/app/dictation/DictationTestSupport.h"

#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "app/audio/StartSoundSettings.h"
#include "platform/audio/MemoryAudioInputEngine.h"
#include "tests/support/lib/WaitUntil.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <cmath>

// The popup's model over the fake AI service: a key, a one-model catalogue, a recorder fed
// from memory and a transcription service of the test's own.
struct PopupFixture
{
    PopupFixture()
    {
        recorder.setInputEngine(&engine);
        recorder.setAudioManager(&audio);
        recorder.setSoundPlayer(nullptr);
        recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
        // A catalogue holding one model besides the default transform model.
        AIModel writer;
        writer.id = QStringLiteral("acme/Writer-1");
        writer.name = QStringLiteral("Writer");
        writer.inputModalities = {QStringLiteral("text")};
        writer.outputModalities = {QStringLiteral("text")};
        writer.supportedParameters = {QStringLiteral("response_format")};
        AIModel fallback = AIModel::fallbackTransformModel();
        fallback.supportedParameters = writer.supportedParameters;
        // Has to happen before the model service is created over the same settings. That service
        // is given a different local address from the fake AI service, so the models come from
        // this cache.
        ai.env.catalogue.saveToCache({fallback, writer});
        catalogue = std::make_unique<AIModelService>(
            ai.env.defaults, QStringLiteral("http://127.0.0.1:1"));
        config = std::make_unique<AIConfig>(ai.env.defaults, ai.env.keys, catalogue.get());
        transform = std::make_unique<AITransformService>(*config,
            std::make_unique<OpenRouterProvider>(
                QStringLiteral("OpenRouter"), ai.service.baseURL(), *config, 3, 60.0));
        model = std::make_unique<EditPopupViewModel>(EditPopupViewModel::Dependencies {
            config.get(), transform.get(), catalogue.get(), &recorder, ai.transcription.get()});
        model->setSelectedText(QStringLiteral("teh quick brown fox"));
    }
    // Cancels the run, lets background saves finish and then runs the event loop for 100 ms, so
    // that late callbacks still find the members alive.
    ~PopupFixture()
    {
        model->cancel();
        recorder.waitForBackgroundSaves();
        settle([] { return false; }, 100);
    }

    // Runs the event loop until done holds (real time: the AI requests go over loopback).
    static bool settle(const std::function<bool()> &done, int realMs = 15000)
    {
        return waitUntil(done, realMs);
    }
    // Both a result and an error carry text, so this only tells that a run has ended; callers must
    // still check how.
    bool settled()
    {
        return settle([this] { return !model->state().text.isEmpty(); });
    }
    bool idleNetwork()
    {
        return settle([] { return AIHTTPClient::activeCount() == 0; });
    }

    static FakeAIService::Answer answer(const QString &text, int delayMs = 0)
    {
        // The delay is real time, not fake time, since the answer travels over loopback.
        FakeAIService::Answer a = FakeAIService::Answer::json(200, FakeAIService::chatReply(text));
        a.delayMs = delayMs;
        return a;
    }
    std::vector<FakeAIService::Request> chats() const
    {
        return ai.service.requests("/chat/completions");
    }
    static QString userMessage(const FakeAIService::Request &request)
    {
        const QJsonArray messages = request.jsonBody().value(QStringLiteral("messages")).toArray();
        return messages.isEmpty()
            ? QString()
            : messages.last().toObject().value(QStringLiteral("content")).toString();
    }
    static QString modelOf(const FakeAIService::Request &request)
    {
        return request.jsonBody().value(QStringLiteral("model")).toString();
    }
    // Half a second of a 440 Hz tone at 48 kHz: 24000 frames of two interleaved floats, 192000
    // bytes, with the same sample in both channels.
    static QByteArray tone()
    {
        QByteArray frames(24000 * 2 * sizeof(float), Qt::Uninitialized);
        auto *samples = reinterpret_cast<float *>(frames.data());
        for (int i = 0; i < 24000; ++i) {
            samples[2 * i] = samples[2 * i + 1]
                = 0.3f * float(std::sin(i * 2 * M_PI * 440 / 48000));
        }
        return frames;
    }

    // Members are destroyed from the bottom up, so the model goes before the services and the
    // recorder it was given, and the clock goes last.
    FakeClockScope scope;
    AIStack ai;
    AudioManager audio {ai.env.defaults};
    MemoryAudioInputEngine engine {{48000, 2, AudioStreamFormat::SampleType::Float32}, tone()};
    AudioRecorder recorder;
    std::unique_ptr<AIModelService> catalogue;
    std::unique_ptr<AIConfig> config;
    std::unique_ptr<AITransformService> transform;
    std::unique_ptr<EditPopupViewModel> model;
};
