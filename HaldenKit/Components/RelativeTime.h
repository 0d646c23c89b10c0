#pragma once

#include "HaldenKit/Components/Text.h"

#include <QDateTime>

#include <functional>
#include <utility>

class QTimer;

namespace HUI {

enum class RelativeTimeFormat { auto_, micro, elapsed };
enum class RelativeTimeTense { auto_, past, future };
enum class TimeUnit { second, minute, hour, day, week, month, year };

double seconds(TimeUnit unit);

struct TimeConstants
{
    static constexpr double secondsPerSecond = 1;
    static constexpr double secondsPerMinute = 60;
    static constexpr double secondsPerHour = 3600;
    static constexpr double secondsPerDay = 86400;
    static constexpr double secondsPerWeek = 604800;
    static constexpr double secondsPerMonth = 2592000;
    static constexpr double secondsPerYear = 31536000;
    static constexpr double justNowThreshold = 5;
    static constexpr double minuteThreshold = 60;
    static constexpr double hourThreshold = 3600;
    static constexpr double dayThreshold = 86400;
    static constexpr double updateIntervalVeryRecent = 1;
    static constexpr double updateIntervalRecent = 10;
    static constexpr double updateIntervalModerate = 60;
    static constexpr double updateIntervalOld = 300;
};

// How far a point in time lies from now, as short English text ("just now", "5 minutes ago",
// "in 2 hours"; "5m", "+2h"; "5 minutes"), kept current while shown by a timer whose period
// grows with the age (1 s under a minute, 10 s under an hour, 60 s under a day, else 300 s),
// chosen when the view is shown. "Now" comes from an injectable provider (tests fix it).
class RelativeTime : public Text
{
    Q_OBJECT
public:
    using NowProvider = std::function<QDateTime()>;
    // Replaces the clock of every RelativeTime; an empty provider restores the system clock.
    static void setNowProvider(NowProvider provider);
    static QDateTime now();

    explicit RelativeTime(const QDateTime &date, QWidget *parent = nullptr);
    RelativeTime(const QDateTime &date, RelativeTimeTense tense, QWidget *parent = nullptr);

    RelativeTime &format(RelativeTimeFormat format);
    RelativeTime &variant(TextVariant variant);
    RelativeTime &size(TextSize size);
    RelativeTime &weight(FontWeight weight);
    // A fixed refresh period in seconds, in place of the age tiers.
    RelativeTime &updateInterval(double seconds);

    QDateTime date() const { return pointInTime; }
    void setDate(const QDateTime &date);
    // Recomputes the text from now (the appearance and every timer firing do this).
    void refresh();
    // The running timer's period in seconds, or none while not shown.
    std::optional<double> timerPeriod() const;

    static QString formatRelativeTime(double interval, bool isPast, RelativeTimeFormat format);
    // The largest unit with a whole count of at least 1, truncating; 0 seconds below a second.
    static std::pair<qint64, TimeUnit> bestUnit(double interval);
    static QString unitWord(TimeUnit unit, qint64 count);
    static QString unitAbbreviation(TimeUnit unit);
    static double periodForAge(double age);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startTimer();
    void stopTimer();

    QDateTime pointInTime;
    RelativeTimeFormat formatStyle = RelativeTimeFormat::auto_;
    RelativeTimeTense tenseStyle = RelativeTimeTense::auto_;
    std::optional<double> fixedInterval;
    QTimer *timer = nullptr;
};

} // namespace HUI
