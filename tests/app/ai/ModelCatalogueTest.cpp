#include "ProviderFixture.h"

#include "app/ai/ModelCatalogueRefresher.h"
#include "app/ai/OpenRouterRecords.h"
#include "platform/core/MainThread.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {
QStringList ids(const std::vector<AIModel> &models)
{
    QStringList result;
    for (const AIModel &model : models) {
        result.append(model.id);
    }
    return result;
}

QJsonObject serviceModel(const QString &id, const QJsonArray &inputs, const QJsonArray &parameters)
{
    QJsonObject model {{"id", id}, {"name", id.toUpper()}};
    if (!inputs.isEmpty()) {
        model.insert("architecture",
            QJsonObject {{"input_modalities", inputs}, {"output_modalities", QJsonArray {"text"}}});
    }
    if (!parameters.isEmpty()) {
        model.insert("supported_parameters", parameters);
    }
    return model;
}

FakeAIService::Answer modelList(const QJsonArray &models)
{
    return FakeAIService::Answer::json(200, QJsonObject {{"data", models}});
}

const QString defaultIds = QStringLiteral("google/gemini-3-flash-preview");
} // namespace

TEST(AIModelTest, RecordsAndTheirJSONForm)
{
    AIModel a = AIModel::fallbackVoiceModel();
    AIModel b = a;
    b.name = QStringLiteral("Other name");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(AIModel::fallbackVoiceModel(), AIModel::fallbackTransformModel());
    EXPECT_TRUE(AIModel::fallbackVoiceModel().takesAudioInput());
    EXPECT_FALSE(AIModel::fallbackTransformModel().takesAudioInput());

    AIModel bare {QStringLiteral("x/y"), QStringLiteral("XY"), std::nullopt, {"text"}, {"text"}, {},
        std::nullopt};
    const QByteArray json = AIModel::encodeList({AIModel::fallbackVoiceModel(), bare});
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    EXPECT_FALSE(array.at(1).toObject().contains("contextLength"));
    EXPECT_FALSE(array.at(1).toObject().contains("description"));
    EXPECT_EQ(array.at(0).toObject().value("contextLength").toInteger(), 1000000);
    const std::vector<AIModel> back = AIModel::decodeList(json);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].inputModalities, AIModel::fallbackVoiceModel().inputModalities);
    EXPECT_EQ(back[0].description, AIModel::fallbackVoiceModel().description);
    EXPECT_FALSE(back[1].contextLength);
    EXPECT_FALSE(back[1].description);

    const std::vector<AIModel> noParameters = AIModel::decodeList(
        R"([{"id":"a","name":"A","inputModalities":["text"],"outputModalities":["text"]}])");
    EXPECT_TRUE(noParameters.at(0).supportedParameters.isEmpty());
    EXPECT_THROW(AIModel::decodeList(R"([{"id":"a","name":"A","outputModalities":["text"]}])"),
        DecodingError);
    EXPECT_THROW(
        AIModel::decodeList(
            R"([{"id":"a","name":"A","inputModalities":[1],"outputModalities":["text"]}])"),
        DecodingError);
}

TEST(AIModelTest, ConversionFromTheServiceRecord)
{
    const OpenRouterModelsResponse list = OpenRouterModelsResponse::decode(QByteArrayLiteral(
        R"({"data":[{"id":"a","name":"A"},)"
        R"({"id":"b","name":"B","architecture":{"output_modalities":["text","image"]},"pricing":{"prompt":"0.1"}},)"
        R"({"id":"c","name":"C","context_length":8192,"description":"d","supported_parameters":["tools"],)"
        R"("architecture":{"input_modalities":["audio"],"modality":"audio->text"}}]})"));
    ASSERT_EQ(list.data.size(), 3u);
    const AIModel a = AIModel::fromOpenRouterModel(list.data[0]);
    EXPECT_EQ(a.inputModalities, QStringList {"text"});
    EXPECT_EQ(a.outputModalities, QStringList {"text"});
    EXPECT_TRUE(a.supportedParameters.isEmpty());
    const AIModel b = AIModel::fromOpenRouterModel(list.data[1]);
    EXPECT_EQ(b.inputModalities, QStringList {"text"});
    EXPECT_EQ(b.outputModalities, (QStringList {"text", "image"}));
    const AIModel c = AIModel::fromOpenRouterModel(list.data[2]);
    EXPECT_EQ(c.contextLength, 8192);
    EXPECT_EQ(c.description, QStringLiteral("d"));
    EXPECT_EQ(c.inputModalities, QStringList {"audio"});
    EXPECT_EQ(c.supportedParameters, QStringList {"tools"});
    EXPECT_THROW(OpenRouterModelsResponse::decode(R"({"data":[{"id":"a","name":"A"},{"id":"b"}]})"),
        DecodingError);
}

class ModelCatalogueTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        catalogue = std::make_unique<AIModelService>(env.defaults, service.baseURL());
    }
    Outcome<std::vector<AIModel>> refresh(std::optional<QString> key)
    {
        return runTask(catalogue->refreshModels(key), &scope.clock);
    }
    std::unique_ptr<AIModelService> catalogue;
};

TEST_F(ModelCatalogueTest, WithoutACacheTheBuiltInModelsServe)
{
    EXPECT_EQ(catalogue->models().size(), 2u);
    EXPECT_EQ(catalogue->models()[0].contextLength, 1000000);
    EXPECT_EQ(catalogue->voiceModels().size(), 1u);
    EXPECT_EQ(catalogue->voiceModels()[0].contextLength, 1000000);
    EXPECT_EQ(catalogue->transformModels().size(), 2u);
    EXPECT_TRUE(catalogue->isCacheExpired());
}

TEST_F(ModelCatalogueTest, ARefreshSendsTheModelListRequestAndCachesTheAnswer)
{
    const QList<QByteArray> listHeaders {"Content-Type", "HTTP-Referer", "X-Title"};
    for (const std::optional<QString> &key :
        {std::optional<QString>(), std::optional<QString>(QString())}) {
        service.clear();
        const Outcome<std::vector<AIModel>> outcome = refresh(key);
        ASSERT_TRUE(outcome.value) << localizedDescription(outcome.error).toStdString();
        ASSERT_EQ(service.requests().size(), 1u);
        const FakeAIService::Request &request = service.requests().front();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/models");
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_EQ(headersAmong(request, clientHeaders), listHeaders);
    }
    service.clear();
    const Outcome<std::vector<AIModel>> outcome = refresh(testKey);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(headersAmong(service.requests().front(), clientHeaders),
        (QList<QByteArray> {"Content-Type", "Authorization", "HTTP-Referer", "X-Title"}));
    EXPECT_EQ(service.requests().front().header("Authorization"), "Bearer " + testKey.toUtf8());
    EXPECT_EQ(ids(catalogue->models()), QStringList {"test/voice-model"});
    EXPECT_FALSE(catalogue->isCacheExpired());
    // A second catalogue over the same settings starts from the cache.
    AIModelService again(env.defaults, service.baseURL());
    EXPECT_EQ(ids(again.models()), QStringList {"test/voice-model"});
}

TEST_F(ModelCatalogueTest, FiltersNeedTheModalityAndAStructuredAnswer)
{
    service.setDefault("/models",
        modelList(QJsonArray {
            serviceModel("audio-rf", {"text", "audio"}, {"response_format"}),
            serviceModel("audio-so", {"audio"}, {"structured_outputs"}),
            serviceModel("audio-none", {"text", "audio"}, {"temperature"}),
            serviceModel("AUDIO-case", {"Audio", "text"}, {"Response_Format"}),
            serviceModel("text-so", {"text"}, {"structured_outputs"}),
            serviceModel("bare", {}, {}),
        }));
    ASSERT_TRUE(refresh(std::nullopt).value);
    EXPECT_EQ(ids(catalogue->models()),
        (QStringList {"audio-rf", "audio-so", "audio-none", "AUDIO-case", "text-so", "bare"}));
    EXPECT_EQ(ids(catalogue->voiceModels()), (QStringList {"audio-rf", "audio-so"}));
    EXPECT_EQ(ids(catalogue->transformModels()), (QStringList {"audio-rf", "text-so"}));
}

TEST_F(ModelCatalogueTest, FailuresArePublishedAndLeaveTheListAsItWas)
{
    struct Case
    {
        const char *name;
        QString base;
        std::optional<FakeAIService::Answer> answer;
        AIError::Kind kind;
        QString message; // empty: not checked
        bool wrapsDecoding;
        bool wrapsTransport;
    };
    const Case cases[] = {
        {"401 is an invalid key", service.baseURL(), FakeAIService::Answer::json(401, QByteArray()),
            AIError::Kind::invalidAPIKey, AIError::invalidAPIKey().message(), false, false},
        {"503 carries the body", service.baseURL(),
            FakeAIService::Answer::json(503, QByteArrayLiteral("maintenance")),
            AIError::Kind::serverError, QStringLiteral("Server error (503): maintenance"), false,
            false},
        {"404 is a server error here", service.baseURL(),
            FakeAIService::Answer::json(404, QByteArrayLiteral("no")), AIError::Kind::serverError,
            QStringLiteral("Server error (404): no"), false, false},
        {"an undecodable list is wrapped", service.baseURL(),
            FakeAIService::Answer::json(200, QByteArrayLiteral(R"({"data":[{"id":"only-id"}]})")),
            AIError::Kind::networkError, QString(), true, false},
        {"refused is wrapped", QStringLiteral("http://127.0.0.1:%1").arg(closedPort()),
            std::nullopt, AIError::Kind::networkError, QString(), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AIModelService local(env.defaults, c.base);
        if (c.answer) {
            service.setDefault("/models", *c.answer);
        }
        const std::vector<AIModel> before = local.models();
        const Outcome<std::vector<AIModel>> outcome
            = runTask(local.refreshModels(testKey), &scope.clock);
        const std::optional<AIError> error = outcome.errorAs<AIError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error->message(), c.message);
        }
        ASSERT_TRUE(local.lastError());
        EXPECT_EQ(local.lastError()->kind(), c.kind);
        EXPECT_EQ(local.lastError()->message(), error->message());
        EXPECT_EQ(ids(local.models()), ids(before));
        if (c.wrapsDecoding || c.wrapsTransport) {
            bool decoding = false, transport = false;
            try {
                std::rethrow_exception(error->underlying());
            } catch (const DecodingError &) {
                decoding = true;
            } catch (const TransportError &) {
                transport = true;
            } catch (...) {
            }
            EXPECT_EQ(decoding, c.wrapsDecoding);
            EXPECT_EQ(transport, c.wrapsTransport);
            EXPECT_TRUE(error->message().startsWith(QStringLiteral("Network error: ")));
        }
    }
}

TEST_F(ModelCatalogueTest, LoadingFlagIsClearedAfterTheCallerResumes)
{
    bool loadingWhenResumed = false;
    auto probe = [&]() -> QCoro::Task<void> {
        const std::optional<QString> noKey;
        co_await catalogue->refreshModels(noKey);
        loadingWhenResumed = catalogue->isLoading();
    };
    EXPECT_FALSE(catalogue->isLoading());
    runVoidTask(probe(), &scope.clock);
    EXPECT_TRUE(loadingWhenResumed);
    QCoreApplication::processEvents();
    EXPECT_FALSE(catalogue->isLoading());
    EXPECT_FALSE(catalogue->lastError());
}

TEST_F(ModelCatalogueTest, TheCacheExpiresAfterExactly86400Seconds)
{
    ASSERT_TRUE(refresh(std::nullopt).value);
    EXPECT_FALSE(catalogue->isCacheExpired());
    scope.clock.advance(86400 * 1000);
    EXPECT_FALSE(catalogue->isCacheExpired()) << "exactly one day old is still fresh";
    scope.clock.advance(1);
    EXPECT_TRUE(catalogue->isCacheExpired());
    // An old cache is still used.
    scope.clock.advance(7 * 86400 * 1000);
    AIModelService again(env.defaults, service.baseURL());
    EXPECT_EQ(ids(again.models()), QStringList {"test/voice-model"});

    // refreshModelsIfNeeded: nothing while fresh, a logged failure when expired.
    service.clear();
    service.setDefault("/models", FakeAIService::Answer::json(500, QByteArrayLiteral("down")));
    Log::Capture capture;
    const Outcome<Nothing> quiet
        = runVoidTask(catalogue->refreshModelsIfNeeded(std::nullopt), &scope.clock);
    EXPECT_FALSE(quiet.error);
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(capture.contains(
        QStringLiteral("[AIModelService] Failed to refresh models: Server error (500): down")));
    env.defaults.set(AIModelService::cacheTimestampKey, scope.clock.now());
    runVoidTask(catalogue->refreshModelsIfNeeded(std::nullopt), &scope.clock);
    EXPECT_EQ(service.requests().size(), 1u);
    env.defaults.set(AIModelService::cacheTimestampKey, QStringLiteral("yesterday"));
    EXPECT_TRUE(catalogue->isCacheExpired()) << "a timestamp that is not a date";
}

TEST_F(ModelCatalogueTest, UnusableCachesFallBackToTheBuiltInModels)
{
    Log::Capture capture;
    // Not decodable: logged, kept.
    env.defaults.set(AIModelService::cacheKey, QByteArrayLiteral(R"([{"id":"a"}])"));
    env.defaults.set(AIModelService::cacheTimestampKey, scope.clock.now());
    EXPECT_EQ(ids(catalogue->loadFromCache()), (QStringList {defaultIds, defaultIds}));
    EXPECT_TRUE(
        capture.contains(QStringLiteral("[AIModelService] Failed to decode cached models: ")));
    EXPECT_TRUE(env.defaults.contains(AIModelService::cacheKey));

    // No entry with parameters: logged and removed.
    env.defaults.set(AIModelService::cacheKey,
        QByteArrayLiteral(
            R"([{"id":"a","name":"A","inputModalities":["text"],"outputModalities":["text"]}])"));
    EXPECT_EQ(catalogue->loadFromCache().size(), 2u);
    EXPECT_TRUE(capture.contains(
        QStringLiteral("[AIModelService] Cache missing supportedParameters, invalidating...")));
    EXPECT_FALSE(env.defaults.contains(AIModelService::cacheKey));
    EXPECT_FALSE(env.defaults.contains(AIModelService::cacheTimestampKey));

    // A refresh that yields an empty list publishes it; the next read discards the cache.
    service.setDefault("/models", modelList(QJsonArray {}));
    ASSERT_TRUE(refresh(std::nullopt).value);
    EXPECT_TRUE(catalogue->models().empty());
    capture.clear();
    EXPECT_EQ(catalogue->availableModels().size(), 2u);
    EXPECT_EQ(capture.count(QStringLiteral("invalidating")), 1);
    EXPECT_FALSE(env.defaults.contains(AIModelService::cacheKey));
}

// Nothing but the app itself asks for the list when a request first reads the key or when the
// key changes: a key stored from outside (secret-tool) must still load the models. Building the
// refresher at start reads nothing from the keyring.
TEST_F(ModelCatalogueTest, TheListIsRefreshedAtTheFirstKeyReadAndWhenTheKeyChanges)
{
    struct Row
    {
        const char *name;
        std::optional<QString> key;
        // Seconds since the cache was stored; none without a cache.
        std::optional<qint64> cacheAge;
        bool fetches;
    };
    const Row rows[] {
        {"a key and no cache", testKey, std::nullopt, true},
        {"a key and a fresh cache", testKey, 3600, false},
        {"a key and a cache past its lifetime", testKey, 86401, true},
        {"no key", std::nullopt, std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        service.clear();
        setKey(row.key);
        env.defaults.remove(AIModelService::cacheKey);
        env.defaults.remove(AIModelService::cacheTimestampKey);
        if (row.cacheAge) {
            catalogue->saveToCache(catalogue->models());
            scope.clock.advance(*row.cacheAge * 1000);
        }
        // The last refresh has settled (its loading flag is cleared by a queued call).
        QCoreApplication::processEvents();
        ASSERT_FALSE(catalogue->isLoading());
        // A process of its own: the key status starts unknown.
        AIConfig config(env.defaults, env.keys, catalogue.get());
        ModelCatalogueRefresher refresher(config, *catalogue);
        QSignalSpy settled(&refresher, &ModelCatalogueRefresher::settled);
        const int readsBefore = env.keys.reads;
        QCoreApplication::processEvents();
        EXPECT_EQ(env.keys.reads, readsBefore) << "the refresher alone reads no key";

        // As a dictation reads it.
        const auto readKey = [&] {
            return runTask(config.readAPIKey(), &scope.clock).value.value_or(QStringLiteral("?"));
        };
        ASSERT_EQ(readKey(), row.key);
        if (row.key) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !settled.isEmpty(); }, 10000));
            EXPECT_EQ(settled.front().front().toBool(), row.fetches);
        } else {
            // The marker behind the status change: no look was posted.
            bool marker = false;
            MainThread::post([&] { marker = true; }, &refresher);
            ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 10000));
            EXPECT_TRUE(settled.isEmpty());
        }
        ASSERT_EQ(service.requestCount("/models"), row.fetches ? 1 : 0);
        if (row.fetches) {
            EXPECT_EQ(service.requests("/models").front().header("Authorization"),
                QByteArray("Bearer ") + testKey.toUtf8());
        }
        // Later reads of the same key look no more.
        ASSERT_EQ(readKey(), row.key);
        bool marker = false;
        MainThread::post([&] { marker = true; }, &refresher);
        ASSERT_TRUE(QTest::qWaitFor([&] { return marker; }, 10000));
        EXPECT_EQ(settled.size(), row.key ? 1 : 0);
    }

    AIConfig config(env.defaults, env.keys, catalogue.get());
    // A new key fetches the list for it, fresh cache or not.
    service.clear();
    ModelCatalogueRefresher refresher(config, *catalogue);
    QSignalSpy settled(&refresher, &ModelCatalogueRefresher::settled);
    const QString newKey = QStringLiteral("sk-or-v1-another-key");
    ASSERT_TRUE(config.setAPIKey(newKey));
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_TRUE(settled.front().front().toBool());
    ASSERT_EQ(service.requestCount("/models"), 1);
    EXPECT_EQ(service.requests("/models").front().header("Authorization"),
        QByteArray("Bearer ") + newKey.toUtf8());
}
