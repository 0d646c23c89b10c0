#include "app/dictation/TranscriptStatisticsManager.h"

#include "app/dictation/TranscriptHistoryManager.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"

#include <QJsonDocument>
#include <QPointer>
#include <QThreadPool>

TranscriptStatisticsManager &TranscriptStatisticsManager::shared()
{
    static auto *instance = new TranscriptStatisticsManager(
        UserDefaults::standard(), TranscriptHistoryManager::shared());
    return *instance;
}

TranscriptStatisticsManager::TranscriptStatisticsManager(
    UserDefaults &defaults, TranscriptHistoryManager &historyManager, QObject *parent)
    : QObject(parent)
    , defaults(defaults)
    , historyManager(historyManager)
    , current(TranscriptStatistics::empty())
{
    load();
    connect(&historyManager, &TranscriptHistoryManager::transcriptsChanged, this,
        &TranscriptStatisticsManager::historyChanged);
}

TranscriptStatisticsManager::~TranscriptStatisticsManager()
{
    Clock::shared().cancel(debounceTimer);
}

void TranscriptStatisticsManager::historyChanged()
{
    Clock &clock = Clock::shared();
    clock.cancel(debounceTimer);
    debounceTimer = clock.after(debounceMs, this, [this] {
        debounceTimer = 0;
        recalculate();
    });
}

void TranscriptStatisticsManager::recalculate()
{
    if (!calculating) {
        calculating = true;
        emit isCalculatingChanged(true);
    }
    const quint64 run = ++latestRun;
    const QList<TranscriptItem> copy = historyManager.transcripts();
    QPointer<TranscriptStatisticsManager> self(this);
    QThreadPool::globalInstance()->start([self, run, copy] {
        const TranscriptStatistics result
            = TranscriptStatistics::compute(copy, QDateTime::currentDateTimeUtc());
        MainThread::post([self, run, result] {
            if (self) {
                self->publish(run, result);
            }
        });
    });
}

void TranscriptStatisticsManager::publish(quint64 run, const TranscriptStatistics &result)
{
    if (run != latestRun) {
        return;
    }
    current = result;
    // The clock of record is the app's (a fake one in tests), not the worker's wall clock.
    current.lastUpdated = Clock::shared().now();
    calculating = false;
    emit statisticsChanged();
    emit isCalculatingChanged(false);
    save();
}

void TranscriptStatisticsManager::load()
{
    const auto data = defaults.dataValue(storageKey);
    if (!data) {
        recalculate();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    QString error;
    std::optional<TranscriptStatistics> stored;
    if (parseError.error != QJsonParseError::NoError) {
        error = parseError.errorString();
    } else {
        stored = TranscriptStatistics::fromJson(
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(), &error);
    }
    if (!stored) {
        Log::line(QStringLiteral("❌ Failed to load transcript statistics: ") + error);
        recalculate();
        return;
    }
    current = *stored;
    emit statisticsChanged();
}

void TranscriptStatisticsManager::save()
{
    defaults.set(storageKey, QJsonDocument(current.toJson()).toJson(QJsonDocument::Compact));
}
