#pragma once

#include "app/ai/AITransformService.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "app/omnibar/OmnibarViewModel.h"
#include "app/services/AnalyticsManager.h"
#include "platform/core/NotificationCenter.h"
#include "tests/app/dictation/DictationTestSupport.h"
#include "tests/app/omnibar/IndexerHarness.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QJsonArray>

#include <memory>

// The omnibar's model over a given index, the fake AI service, an analytics counter of its own
// and a scripted capture, paste, window activation and launcher that record what they were
// asked. Time is the fake clock's: the paste and refocus delays pass by advance().
struct OmnibarFixture
{
    struct Launch
    {
        QString path;
        std::optional<quint32> time;
    };

    OmnibarFixture()
    {
        transform = std::make_unique<AITransformService>(ai.env.config,
            std::make_unique<OpenRouterProvider>(
                QStringLiteral("OpenRouter"), ai.service.baseURL(), ai.env.config, 3, 60.0));
        index.make();
        NotificationCenter::shared().observe(
            OmnibarNotifications::hideOmnibar, &context, [this](const Notification &) { ++hides; });
    }
    ~OmnibarFixture()
    {
        model.reset();
        settle([] { return AIHTTPClient::activeCount() == 0; }, 2000);
    }

    OmnibarViewModel &make()
    {
        OmnibarViewModel::Dependencies d;
        d.indexer = index.indexer.get();
        d.defaults = &index.defaults;
        d.config = &ai.env.config;
        d.transformService = transform.get();
        d.catalogue = catalogue ? catalogue.get() : &ai.env.catalogue;
        d.analytics = &analytics;
        d.previousApp = [this] { return previous; };
        d.captureText = [this] { return capture(this); };
        d.frontmost = [this] { return front; };
        d.activate = [this](const FrontmostApplication &app) {
            activations.push_back(app.window);
            if (activateTakesEffect) {
                front = app;
            }
            return true;
        };
        d.paste = [this](const QString &text) { pastes << text; };
        if (!realLauncher) {
            d.launch = [this](const QString &path, std::optional<quint32> time, QString *) {
                launches.push_back({path, time});
                return true;
            };
        }
        model = std::make_unique<OmnibarViewModel>(d);
        return *model;
    }

    // The capture answers after captureDelayMs of the fake clock.
    static QCoro::Task<std::optional<QString>> capture(OmnibarFixture *self)
    {
        if (self->captureDelayMs > 0) {
            co_await Clock::shared().sleep(self->captureDelayMs);
        }
        ++self->captures;
        // A copy: the task moves what it is given.
        std::optional<QString> text = self->captured;
        co_return text;
    }

    // Real time: the AI requests go over loopback.
    static bool settle(const std::function<bool()> &done, int realMs = 15000)
    {
        return waitUntil(done, realMs);
    }
    void advance(qint64 ms)
    {
        index.clockScope.clock.advance(ms);
        QCoreApplication::processEvents();
    }

    // A catalogue read from a cache holding these models, for the model to use.
    void useModels(const std::vector<AIModel> &models)
    {
        ai.env.catalogue.saveToCache(models);
        catalogue = std::make_unique<AIModelService>(
            ai.env.defaults, QStringLiteral("http://127.0.0.1:1"));
    }

    static FakeAIService::Answer answer(const QString &text, int delayMs = 0)
    {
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
    qint64 aiShortcutCount() const
    {
        return analytics.featureCounts().value(rawValue(AnalyticsFeature::aiShortcut));
    }
    static FrontmostApplication window(quint32 id, const QString &name)
    {
        FrontmostApplication app;
        app.window = id;
        app.processId = 4242;
        app.name = name;
        return app;
    }

    IndexerHarness index;
    AIStack ai;
    std::unique_ptr<AITransformService> transform;
    std::unique_ptr<AIModelService> catalogue;
    AnalyticsManager analytics {ai.env.defaults, QStringLiteral("test"), nullptr};
    std::unique_ptr<OmnibarViewModel> model;

    std::optional<FrontmostApplication> previous = window(7, QStringLiteral("Editor"));
    std::optional<FrontmostApplication> front;
    bool activateTakesEffect = true;
    // The model's own launcher (GIO) instead of the recording one.
    bool realLauncher = false;
    std::optional<QString> captured = QStringLiteral("teh text");
    qint64 captureDelayMs = 0;
    int captures = 0;
    std::vector<quint32> activations;
    QStringList pastes;
    std::vector<Launch> launches;
    int hides = 0;
    QObject context;
};
