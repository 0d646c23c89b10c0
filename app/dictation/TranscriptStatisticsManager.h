#pragma once

#include "app/dictation/TranscriptStatistics.h"

#include "platform/core/Clock.h"

#include <QObject>

class TranscriptHistoryManager;
class UserDefaults;

// The statistics of the transcript history, computed off the main thread and published on it,
// kept under "transcriptStatistics" so the last values show at once. History changes are
// debounced by one second.
class TranscriptStatisticsManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString storageKey = QStringLiteral("transcriptStatistics");
    static constexpr qint64 debounceMs = 1000;

    // Over UserDefaults::standard() and TranscriptHistoryManager::shared().
    static TranscriptStatisticsManager &shared();

    // Loads at once; both must outlive the manager.
    TranscriptStatisticsManager(UserDefaults &defaults, TranscriptHistoryManager &historyManager,
        QObject *parent = nullptr);
    ~TranscriptStatisticsManager() override;

    const TranscriptStatistics &statistics() const { return current; }
    bool isCalculating() const { return calculating; }

    // Returns at once; the new values arrive through statisticsChanged.
    void recalculate();
    void load();
    void save();

signals:
    void statisticsChanged();
    void isCalculatingChanged(bool calculating);

private:
    void historyChanged();
    void publish(quint64 run, const TranscriptStatistics &result);

    UserDefaults &defaults;
    TranscriptHistoryManager &historyManager;
    TranscriptStatistics current;
    bool calculating = false;
    Clock::TimerId debounceTimer = 0;
    // Only the newest run publishes: an older one finishing late would show stale totals.
    quint64 latestRun = 0;
};
