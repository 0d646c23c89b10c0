#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

class AIConfig;
class AIModelService;

// Keeps the model catalogue current without a window asking for it: at start when a key is
// stored and the cache has outlived its lifetime, and whenever the stored key changes (a key
// stored from outside the app is only seen at the next start). Main thread only.
class ModelCatalogueRefresher : public QObject
{
    Q_OBJECT
public:
    // Both must outlive the object.
    ModelCatalogueRefresher(AIConfig &config, AIModelService &catalogue, QObject *parent = nullptr);

    // The look at start; the key-change refreshes run from construction on.
    void start();

signals:
    // After each look has ended, whether it fetched, skipped or failed (tests wait for it).
    void settled(bool fetched);

private:
    QCoro::Task<> refresh(bool onlyWhenExpired);

    AIConfig &config;
    AIModelService &catalogue;
};
