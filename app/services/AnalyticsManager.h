#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class UserDefaults;

enum class AnalyticsFeature { transcription, aiShortcut, screenshot, omnibarOpen };

QString rawValue(AnalyticsFeature feature);

// Where signals leave the app. The shell installs one that talks to the analytics service;
// without one, signals are only logged.
class AnalyticsSink
{
public:
    virtual ~AnalyticsSink() = default;
    virtual void configure(const QString &appId) = 0;
    virtual void send(const QString &signal, const QMap<QString, QString> &parameters) = 0;
    // Whether send() hands signals to a service, rather than only logging that none is set.
    virtual bool sendsSignals() const { return true; }
};

// Counts feature use and sends the counts every six hours and at quit. Nothing is counted or
// sent while the user has analytics switched off.
class AnalyticsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
public:
    static inline const QString userDefaultsKey = QStringLiteral("analytics_pending_counts");
    static inline const QString analyticsEnabledKey = QStringLiteral("analytics_enabled");
    static constexpr double sendIntervalSeconds = 21600;

    static AnalyticsManager &shared();

    AnalyticsManager(UserDefaults &defaults, QString telemetryAppID,
        std::unique_ptr<AnalyticsSink> sink, QObject *parent = nullptr);
    ~AnalyticsManager() override;

    bool isEnabled() const { return enabled; }
    void setIsEnabled(bool value);

    void setSink(std::unique_ptr<AnalyticsSink> sink);

    void start();
    // Callable from any thread; the count is made on the main thread.
    void track(AnalyticsFeature feature);
    void applicationWillTerminate();
    void sendPendingCounts();

    QMap<QString, qint64> featureCounts() const { return counts; }

signals:
    void isEnabledChanged(bool enabled);

private:
    void loadPendingCounts();
    void startSendTimer();
    void incrementCount(AnalyticsFeature feature);
    void storeCounts();

    UserDefaults &defaults;
    QString telemetryAppID;
    std::unique_ptr<AnalyticsSink> sink;
    QMap<QString, qint64> counts;
    quint64 sendTimer = 0;
    bool isInitialized = false;
    // Read by track() on any thread.
    std::atomic<bool> enabled {true};
};
