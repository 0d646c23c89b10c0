/*
 * Counts feature uses, keeps the counts in the user defaults, and hands them to a replaceable sink
 * at intervals and when the app quits. track() posts an increment, which is stored at once;
 * sendPendingCounts() turns the counts into one signal and clears them. start() must come before
 * the first increment, because storing writes the whole map and would replace counts left from an
 * earlier run. Consent gates both tracking and sending, and counts already gathered are kept while
 * it is off.
 */
#include "app/services/AnalyticsManager.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace {

// Stands in when no sink is given, so the manager can call its sink without a null check. It
// returns false from sendsSignals(), which keeps start() from logging a send that didn't happen.
class LoggingSink final : public AnalyticsSink
{
public:
    void configure(const QString &) override { }
    void send(const QString &signal, const QMap<QString, QString> &parameters) override
    {
        Log::line(QStringLiteral(
            "📊 [Analytics] No analytics service configured; not sent: %1 (%2 parameters)")
                      .arg(signal)
                      .arg(parameters.size()));
    }
    bool sendsSignals() const override { return false; }
};

QString textForm(const QMap<QString, QString> &parameters)
{
    QStringList parts;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        parts << QStringLiteral("\"%1\": \"%2\"").arg(it.key(), it.value());
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString textForm(const QMap<QString, qint64> &counts)
{
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        parts << QStringLiteral("\"%1\": %2").arg(it.key()).arg(it.value());
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// These strings are the keys of the stored counts and the stems of the signal's parameter names.
// Changing one leaves counts stored under the old key separate from new ones.
QString rawValue(AnalyticsFeature feature)
{
    switch (feature) {
    case AnalyticsFeature::transcription:
        return QStringLiteral("transcription");
    case AnalyticsFeature::aiShortcut:
        return QStringLiteral("ai_shortcut");
    case AnalyticsFeature::screenshot:
        return QStringLiteral("screenshot");
    case AnalyticsFeature::omnibarOpen:
        return QStringLiteral("omnibar_open");
    }
    return {};
}

AnalyticsManager &AnalyticsManager::shared()
{
    static auto *instance = new AnalyticsManager(UserDefaults::standard(),
        QStringLiteral(TAVRIN_ANALYTICS_APP_ID), std::make_unique<LoggingSink>());
    return *instance;
}

AnalyticsManager::AnalyticsManager(UserDefaults &defaults, QString telemetryAppID,
    std::unique_ptr<AnalyticsSink> sink, QObject *parent)
    : QObject(parent)
    , defaults(defaults)
    , telemetryAppID(std::move(telemetryAppID))
    , sink(sink ? std::move(sink) : std::make_unique<LoggingSink>())
{
    // Analytics counts as enabled until a choice has been stored.
    enabled = defaults.boolValue(analyticsEnabledKey).value_or(true);
}

AnalyticsManager::~AnalyticsManager()
{
    Clock::shared().cancel(sendTimer);
}

void AnalyticsManager::setIsEnabled(bool value)
{
    // Stored even when the value is unchanged, which turns the default into an explicit choice.
    // The signal is emitted for real changes alone.
    defaults.set(analyticsEnabledKey, value);
    if (enabled != value) {
        enabled = value;
        emit isEnabledChanged(value);
    }
}

void AnalyticsManager::setSink(std::unique_ptr<AnalyticsSink> newSink)
{
    sink = newSink ? std::move(newSink) : std::make_unique<LoggingSink>();
    // Before start() the new sink is left unconfigured, since start() will configure it; after
    // that it has to be done here.
    if (isInitialized) {
        sink->configure(telemetryAppID);
    }
}

void AnalyticsManager::start()
{
    // A second call would configure the sink again, connect the quit handler twice and repeat the
    // launch signal.
    if (isInitialized) {
        return;
    }
    isInitialized = true;
    sink->configure(telemetryAppID);
    loadPendingCounts();
    startSendTimer();
    if (auto *app = QCoreApplication::instance()) {
        connect(
            app, &QCoreApplication::aboutToQuit, this, &AnalyticsManager::applicationWillTerminate);
    }
    Log::line(QStringLiteral("📊 Analytics initialized"));
    // The launch signal waits for consent like every other signal.
    if (!enabled) {
        Log::line(QStringLiteral("📊 Analytics disabled: launch signal not sent"));
        return;
    }
    sink->send(QStringLiteral("TavrinAI.AppLaunched"), {});
    // Without a service the sink has just logged "not sent"; claiming a send would contradict it.
    if (sink->sendsSignals()) {
        Log::line(QStringLiteral("📊 Sent initial test signal: TavrinAI.AppLaunched"));
    }
}

void AnalyticsManager::loadPendingCounts()
{
    const auto stored = defaults.dictionaryValue(userDefaultsKey);
    if (!stored) {
        return;
    }
    QMap<QString, qint64> loaded;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        const QVariant &value = it.value();
        const auto type = value.typeId();
        // All or nothing: a single value that isn't an integer abandons the load. The values
        // gather in a local map, so counts stays as it was in that case.
        if (type != QMetaType::LongLong && type != QMetaType::Int) {
            return;
        }
        loaded.insert(it.key(), value.toLongLong());
    }
    counts = loaded;
    if (!counts.isEmpty()) {
        Log::line(QStringLiteral("📊 Loaded pending counts: ") + textForm(counts));
    }
}

void AnalyticsManager::startSendTimer()
{
    Clock &clock = Clock::shared();
    // Drops the timer already held, so that two chains of sends can't run side by side.
    clock.cancel(sendTimer);
    const qint64 interval = qint64(sendIntervalSeconds * 1000);
    QPointer<AnalyticsManager> self(this);
    sendTimer = clock.schedule(interval, [self] {
        // The callback may outlive the manager; the QPointer is then null and nothing is sent or
        // scheduled again.
        if (self) {
            self->sendPendingCounts();
            // Each run schedules the next one, after the send has finished.
            self->startSendTimer();
        }
    });
}

void AnalyticsManager::track(AnalyticsFeature feature)
{
    if (!enabled) {
        return;
    }
    // Consent is checked when track() is called and not again in incrementCount(), so an increment
    // already posted still counts if analytics is switched off meanwhile.
    MainThread::post([this, feature] { incrementCount(feature); }, this);
}

void AnalyticsManager::incrementCount(AnalyticsFeature feature)
{
    const QString key = rawValue(feature);
    const qint64 total = counts.value(key, 0) + 1;
    counts.insert(key, total);
    // Saved on each increment rather than at exit, so counts don't depend on an orderly quit.
    storeCounts();
    Log::line(QStringLiteral("📊 Tracked: %1 (total: %2)").arg(key).arg(total));
}

void AnalyticsManager::storeCounts()
{
    QVariantMap map;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        map.insert(it.key(), QVariant::fromValue<qint64>(it.value()));
    }
    defaults.set(userDefaultsKey, map);
}

void AnalyticsManager::applicationWillTerminate()
{
    sendPendingCounts();
}

void AnalyticsManager::sendPendingCounts()
{
    QMap<QString, QString> parameters;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // Zero counts are left out: screenshot 3 and omnibar_open 0 yield just screenshot_count =
        // "3". If nothing remains, no signal is sent.
        if (it.value() >= 1) {
            parameters.insert(it.key() + QStringLiteral("_count"), QString::number(it.value()));
        }
    }
    if (parameters.isEmpty()) {
        Log::line(QStringLiteral("📊 No events to send"));
        return;
    }
    if (!enabled) {
        // Kept until the user allows analytics again.
        Log::line(QStringLiteral("📊 Analytics disabled: pending counts kept, not sent"));
        return;
    }
    const QString separator = QStringLiteral("📊 ") + QString(51, QChar(0x2550));
    Log::line(separator);
    Log::line(QStringLiteral("📊 Sending usage signal"));
    Log::line(QStringLiteral("📊   Signal: TavrinAI.Usage.Hourly"));
    Log::line(QStringLiteral("📊   Parameters: ") + textForm(parameters));
    Log::line(separator);
    sink->send(QStringLiteral("TavrinAI.Usage.Hourly"), parameters);
    // Clearing and storing go together; otherwise the next start would load the same counts and
    // send them again.
    counts.clear();
    storeCounts();
}
