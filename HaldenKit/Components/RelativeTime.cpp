#include "HaldenKit/Components/RelativeTime.h"

#include <QTimer>

#include <cmath>
#include <limits>

namespace HUI {

namespace {

RelativeTime::NowProvider &nowProvider()
{
    static RelativeTime::NowProvider provider;
    return provider;
}

} // namespace

double seconds(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::second:
        return TimeConstants::secondsPerSecond;
    case TimeUnit::minute:
        return TimeConstants::secondsPerMinute;
    case TimeUnit::hour:
        return TimeConstants::secondsPerHour;
    case TimeUnit::day:
        return TimeConstants::secondsPerDay;
    case TimeUnit::week:
        return TimeConstants::secondsPerWeek;
    case TimeUnit::month:
        return TimeConstants::secondsPerMonth;
    case TimeUnit::year:
        return TimeConstants::secondsPerYear;
    }
    return 1;
}

void RelativeTime::setNowProvider(NowProvider provider)
{
    nowProvider() = std::move(provider);
}

QDateTime RelativeTime::now()
{
    return nowProvider() ? nowProvider()() : QDateTime::currentDateTimeUtc();
}

RelativeTime::RelativeTime(const QDateTime &date, QWidget *parent)
    : RelativeTime(date, RelativeTimeTense::auto_, parent)
{
}

RelativeTime::RelativeTime(const QDateTime &date, RelativeTimeTense tense, QWidget *parent)
    : Text({}, parent), pointInTime(date), tenseStyle(tense)
{
    Text::size(TextSize::medium);
    Text::weight(FontWeight::regular);
    Text::variant(TextVariant::default_);
}

RelativeTime &RelativeTime::format(RelativeTimeFormat format)
{
    formatStyle = format;
    if (timer) {
        refresh();
    }
    return *this;
}

RelativeTime &RelativeTime::variant(TextVariant variant)
{
    Text::variant(variant);
    return *this;
}

RelativeTime &RelativeTime::size(TextSize size)
{
    Text::size(size);
    return *this;
}

RelativeTime &RelativeTime::weight(FontWeight weight)
{
    Text::weight(weight);
    return *this;
}

RelativeTime &RelativeTime::updateInterval(double seconds)
{
    fixedInterval = seconds;
    return *this;
}

void RelativeTime::setDate(const QDateTime &date)
{
    pointInTime = date;
    if (timer) {
        refresh();
    }
}

void RelativeTime::refresh()
{
    const double distance = now().msecsTo(pointInTime) / 1000.0;
    bool isPast = distance < 0;
    if (tenseStyle == RelativeTimeTense::past) {
        isPast = true;
    } else if (tenseStyle == RelativeTimeTense::future) {
        isPast = false;
    }
    setText(formatRelativeTime(std::abs(distance), isPast, formatStyle));
}

std::optional<double> RelativeTime::timerPeriod() const
{
    if (!timer) {
        return std::nullopt;
    }
    return timer->interval() / 1000.0;
}

std::pair<qint64, TimeUnit> RelativeTime::bestUnit(double interval)
{
    // Beyond the whole-second range the count saturates; platform dates never get there.
    const double limit = double(std::numeric_limits<qint64>::max());
    const qint64 whole = !std::isfinite(interval) || interval >= limit
        ? std::numeric_limits<qint64>::max()
        : qint64(std::trunc(interval));
    for (TimeUnit unit : {TimeUnit::year, TimeUnit::month, TimeUnit::week, TimeUnit::day,
             TimeUnit::hour, TimeUnit::minute, TimeUnit::second}) {
        const qint64 count = whole / qint64(seconds(unit));
        if (count >= 1) {
            return {count, unit};
        }
    }
    return {0, TimeUnit::second};
}

QString RelativeTime::unitWord(TimeUnit unit, qint64 count)
{
    static const char *const singular[]
        = {"second", "minute", "hour", "day", "week", "month", "year"};
    const QString word = QLatin1String(singular[int(unit)]);
    return count == 1 ? word : word + QLatin1Char('s');
}

QString RelativeTime::unitAbbreviation(TimeUnit unit)
{
    static const char *const abbreviations[] = {"s", "m", "h", "d", "w", "mo", "y"};
    return QLatin1String(abbreviations[int(unit)]);
}

QString RelativeTime::formatRelativeTime(double interval, bool isPast, RelativeTimeFormat format)
{
    const bool closeToNow = interval < TimeConstants::justNowThreshold;
    const auto [count, unit] = bestUnit(interval);
    const QString number = QString::number(count);
    switch (format) {
    case RelativeTimeFormat::auto_:
        if (closeToNow) {
            return QStringLiteral("just now");
        }
        return isPast ? QStringLiteral("%1 %2 ago").arg(number, unitWord(unit, count))
                      : QStringLiteral("in %1 %2").arg(number, unitWord(unit, count));
    case RelativeTimeFormat::micro:
        if (closeToNow) {
            return QStringLiteral("now");
        }
        return (isPast ? QString() : QStringLiteral("+")) + number + unitAbbreviation(unit);
    case RelativeTimeFormat::elapsed:
        if (closeToNow) {
            return QStringLiteral("0 seconds");
        }
        return QStringLiteral("%1 %2").arg(number, unitWord(unit, count));
    }
    return {};
}

double RelativeTime::periodForAge(double age)
{
    if (age < TimeConstants::minuteThreshold) {
        return TimeConstants::updateIntervalVeryRecent;
    }
    if (age < TimeConstants::hourThreshold) {
        return TimeConstants::updateIntervalRecent;
    }
    if (age < TimeConstants::dayThreshold) {
        return TimeConstants::updateIntervalModerate;
    }
    return TimeConstants::updateIntervalOld;
}

void RelativeTime::startTimer()
{
    stopTimer();
    const double age = std::abs(now().msecsTo(pointInTime) / 1000.0);
    const double period = fixedInterval.value_or(periodForAge(age));
    timer = new QTimer(this);
    timer->setInterval(int(std::llround(qBound(0.001, period, 2.0e6) * 1000)));
    connect(timer, &QTimer::timeout, this, &RelativeTime::refresh);
    timer->start();
}

void RelativeTime::stopTimer()
{
    delete timer;
    timer = nullptr;
}

void RelativeTime::showEvent(QShowEvent *event)
{
    refresh();
    startTimer();
    Text::showEvent(event);
}

void RelativeTime::hideEvent(QHideEvent *event)
{
    stopTimer();
    Text::hideEvent(event);
}

} // namespace HUI
