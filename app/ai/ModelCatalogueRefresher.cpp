#include "app/ai/ModelCatalogueRefresher.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/ReplyText.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"

#include <QPointer>

ModelCatalogueRefresher::ModelCatalogueRefresher(
    AIConfig &config, AIModelService &catalogue, QObject *parent)
    : QObject(parent), config(config), catalogue(catalogue)
{
    keyWasPresent = config.keyStatus().present();
    // The key is written on a worker thread: the context object brings the signal back here.
    connect(&config, &AIConfig::apiKeyChanged, this, [this] { refresh(false); });
    connect(&config, &AIConfig::keyStatusChanged, this, &ModelCatalogueRefresher::keyStatusChanged);
}

void ModelCatalogueRefresher::keyStatusChanged()
{
    const bool present = config.keyStatus().present();
    if (!present || keyWasPresent) {
        keyWasPresent = present;
        return;
    }
    keyWasPresent = true;
    // Behind the key-change signal of a write, whose own refresh then runs already.
    MainThread::post(
        [this] {
            if (running == 0) {
                refresh(true);
            }
        },
        this);
}

QCoro::Task<> ModelCatalogueRefresher::refresh(bool onlyWhenExpired)
{
    QPointer<ModelCatalogueRefresher> self(this);
    ++running;
    // A window's own refresh already under way fetches the same list; a new key always fetches,
    // as a list still loading may be the old key's.
    if (onlyWhenExpired && (!catalogue.isCacheExpired() || catalogue.isLoading())) {
        --running;
        emit settled(false);
        co_return;
    }
    std::optional<QString> key;
    try {
        key = co_await config.readAPIKey();
    } catch (const std::exception &) {
        // A key the client refuses to send fetches nothing; the read logged why.
    }
    if (!self) {
        co_return;
    }
    if (!key || key->isEmpty() || (onlyWhenExpired && catalogue.isLoading())) {
        --running;
        emit settled(false);
        co_return;
    }
    bool fetched = false;
    try {
        co_await catalogue.refreshModels(key);
        fetched = true;
    } catch (const CancelledError &) {
    } catch (const AIError &error) {
        Log::line(QStringLiteral("[AIModelService] Failed to refresh models: ")
            + ReplyText::logExcerpt(error.message()));
    }
    if (self) {
        --running;
        emit settled(fetched);
    }
}
