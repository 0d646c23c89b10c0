#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

class AIConfig;
class AIModelService;

// Keeps the model catalogue current without a window asking for it: when a read of the key
// (a dictation's, a transform's, a window's) first finds one stored while the cache has outlived
// its lifetime, and whenever the stored key changes. It never reads the keyring on its own at
// start: that read brought the keyring's client into every idle process, and only AI requests,
// which read the key anyway, use the list. Main thread only.
class ModelCatalogueRefresher : public QObject
{
    Q_OBJECT
public:
    // Both must outlive the object.
    ModelCatalogueRefresher(AIConfig &config, AIModelService &catalogue, QObject *parent = nullptr);

signals:
    // After each look has ended, whether it fetched, skipped or failed (tests wait for it).
    void settled(bool fetched);

private:
    void keyStatusChanged();
    QCoro::Task<> refresh(bool onlyWhenExpired);

    AIConfig &config;
    AIModelService &catalogue;
    bool keyWasPresent = false;
    int running = 0;
};
