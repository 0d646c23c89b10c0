#include "app/ai/ModelCatalogueRefresher.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/ReplyText.h"
#include "platform/core/Log.h"

#include <QPointer>

ModelCatalogueRefresher::ModelCatalogueRefresher(
    AIConfig &config, AIModelService &catalogue, QObject *parent)
    : QObject(parent), config(config), catalogue(catalogue)
{
    // The key is written on a worker thread: the context object brings the signal back here.
    connect(&config, &AIConfig::apiKeyChanged, this, [this] { refresh(false); });
}

void ModelCatalogueRefresher::start()
{
    refresh(true);
}

QCoro::Task<> ModelCatalogueRefresher::refresh(bool onlyWhenExpired)
{
    QPointer<ModelCatalogueRefresher> self(this);
    std::optional<QString> key;
    try {
        key = co_await config.readAPIKey();
    } catch (const std::exception &) {
        // A key the client refuses to send fetches nothing; the read logged why.
    }
    if (!self) {
        co_return;
    }
    // At start, a window's own refresh already under way fetches the same list; a new key
    // always fetches, as a list still loading may be the old key's.
    if (!key || key->isEmpty()
        || (onlyWhenExpired && (!catalogue.isCacheExpired() || catalogue.isLoading()))) {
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
        emit settled(fetched);
    }
}
