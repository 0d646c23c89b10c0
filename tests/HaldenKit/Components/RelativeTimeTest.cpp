/*
 * Checks how the distance between a date and now becomes text, how often that text is refreshed,
 * and how units are picked, all on a clock the test sets. A guard object replaces the component's
 * source of the current time with its own field; a test moves time by assigning to that field and
 * then calls refresh. The text is made on show or refresh, whereas the refresh period is chosen on
 * show and dropped on hide.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/RelativeTime.h"

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Fixes "now" for every RelativeTime while alive.
class FixedNow
{
public:
    FixedNow() : instant(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC))
    {
        // The lambda reads the field at each call, so a later assignment to instant takes effect
        // without installing it again. It holds this, so the object must stay where it is: a copy
        // would not be the one being read.
        RelativeTime::setNowProvider([this] { return instant; });
    }
    // Runs before instant is destroyed, so the provider never reads a dead field, and the next
    // test starts without this clock.
    ~FixedNow() { RelativeTime::setNowProvider({}); }
    QDateTime instant;
};

} // namespace

TEST(RelativeTime, TextsOnAnInjectedClock)
{
    FixedNow now;
    struct Case
    {
        const char *name;
        qint64 milliseconds; // date minus now
        QString autoText, microText, elapsedText;
    };
    // 64 bits wide on purpose: 365 days are 31536000000 ms, far beyond a 32-bit int.
    const qint64 day = 86400000;
    // The rows sit on either side of the limits. Counts are cut, not rounded: 119 s is still 1
    // minute. A month is 30 days and a year 365, so 29 days give 4 weeks (29 / 7 = 4.14) and 364
    // days give 12 months (364 / 30 = 12.13) rather than a year. Under 5 s the elapsed form shows
    // 0 seconds, not the real count.
    const Case cases[] = {
        {"exactly now", 0, QStringLiteral("just now"), QStringLiteral("now"),
            QStringLiteral("0 seconds")},
        {"3 s ago", -3000, QStringLiteral("just now"), QStringLiteral("now"),
            QStringLiteral("0 seconds")},
        {"4.9 s ago", -4900, QStringLiteral("just now"), QStringLiteral("now"),
            QStringLiteral("0 seconds")},
        {"5 s ago", -5000, QStringLiteral("5 seconds ago"), QStringLiteral("5s"),
            QStringLiteral("5 seconds")},
        {"60 s ago", -60000, QStringLiteral("1 minute ago"), QStringLiteral("1m"),
            QStringLiteral("1 minute")},
        {"119 s ago", -119000, QStringLiteral("1 minute ago"), QStringLiteral("1m"),
            QStringLiteral("1 minute")},
        {"3599 s ago", -3599000, QStringLiteral("59 minutes ago"), QStringLiteral("59m"),
            QStringLiteral("59 minutes")},
        {"2 h ahead", 7200000, QStringLiteral("in 2 hours"), QStringLiteral("+2h"),
            QStringLiteral("2 hours")},
        {"29 days ago", -29 * day, QStringLiteral("4 weeks ago"), QStringLiteral("4w"),
            QStringLiteral("4 weeks")},
        {"30 days ago", -30 * day, QStringLiteral("1 month ago"), QStringLiteral("1mo"),
            QStringLiteral("1 month")},
        {"90 days ahead", 90 * day, QStringLiteral("in 3 months"), QStringLiteral("+3mo"),
            QStringLiteral("3 months")},
        {"364 days ago", -364 * day, QStringLiteral("12 months ago"), QStringLiteral("12mo"),
            QStringLiteral("12 months")},
        {"365 days ago", -365 * day, QStringLiteral("1 year ago"), QStringLiteral("1y"),
            QStringLiteral("1 year")},
        {"1 day ago is singular", -day, QStringLiteral("1 day ago"), QStringLiteral("1d"),
            QStringLiteral("1 day")},
    };
    for (const Case &c : cases) {
        const QDateTime date = now.instant.addMSecs(c.milliseconds);
        const std::pair<RelativeTimeFormat, QString> formats[]
            = {{RelativeTimeFormat::auto_, c.autoText}, {RelativeTimeFormat::micro, c.microText},
                {RelativeTimeFormat::elapsed, c.elapsedText}};
        for (const auto &[format, expected] : formats) {
            RelativeTime time(date);
            time.format(format);
            // These objects are never shown, and the text stays empty until show or refresh, so it
            // is asked for here.
            time.refresh();
            EXPECT_EQ(time.text(), expected) << c.name;
        }
    }
}

TEST(RelativeTime, ShowsTheTextWhenShownAndFollowsTheClock)
{
    FixedNow now;
    RelativeTime time(now.instant.addSecs(-3));
    EXPECT_EQ(time.text(), QString()) << "empty until shown";
    time.show();
    EXPECT_EQ(time.text(), QStringLiteral("just now"));
    // The age is now 3 + 120 = 123 s, which is cut to 2 minutes. Moving the clock does not change
    // the text by itself; the refresh does.
    now.instant = now.instant.addSecs(120);
    time.refresh();
    EXPECT_EQ(time.text(), QStringLiteral("2 minutes ago"));
    EXPECT_EQ(time.resolvedFont().pixelSize(), 14) << "medium text by default";
    EXPECT_EQ(time.resolvedColor(), Theme::default_().fgColor.default_);
}

TEST(RelativeTime, RefreshPeriodIsChosenByAgeWhenShown)
{
    FixedNow now;
    struct Case
    {
        const char *name;
        qint64 secondsAgo;
        std::optional<double> fixed;
        double period;
    };
    // The older the date, the rarer the refresh: 1 s below a minute, 10 s at ten minutes, 60 s at
    // one and two hours, 300 s at three days. A fixed interval overrides this, as the last row
    // shows with the same three days.
    const Case cases[] = {
        {"30 seconds old", 30, std::nullopt, 1},
        {"59 seconds old", 59, std::nullopt, 1},
        {"an hour old", 3600, std::nullopt, 60},
        {"10 minutes old", 600, std::nullopt, 10},
        {"2 hours old", 7200, std::nullopt, 60},
        {"3 days old", 3 * 86400, std::nullopt, 300},
        {"fixed 15 s whatever the age", 3 * 86400, 15.0, 15},
    };
    for (const Case &c : cases) {
        RelativeTime time(now.instant.addSecs(-c.secondsAgo));
        // Set before show, because that is when the period is chosen.
        if (c.fixed) {
            time.updateInterval(*c.fixed);
        }
        EXPECT_FALSE(time.timerPeriod()) << c.name;
        time.show();
        // Fatal, since the next line dereferences the optional.
        ASSERT_TRUE(time.timerPeriod()) << c.name;
        EXPECT_DOUBLE_EQ(*time.timerPeriod(), c.period) << c.name;
        time.hide();
        EXPECT_FALSE(time.timerPeriod()) << c.name << ": no refresh after disappearing";
    }
    // The period stays as chosen while the view stays shown.
    RelativeTime young(now.instant.addSecs(-50));
    young.show();
    now.instant = now.instant.addSecs(3600);
    young.refresh();
    // The age has grown from 50 s to 3650 s, yet refresh renews only the text and leaves the
    // period at 1 s.
    EXPECT_DOUBLE_EQ(*young.timerPeriod(), 1);
    young.hide();
    young.show();
    EXPECT_DOUBLE_EQ(*young.timerPeriod(), 60) << "shown again: a fresh period from the age";
}

TEST(RelativeTime, UnitsAndTruncation)
{
    // The age is given in seconds and comes back as a whole count with its unit; half a second is
    // cut to 0 rather than rounded up.
    EXPECT_EQ(RelativeTime::bestUnit(0.5), std::make_pair(qint64(0), TimeUnit::second));
    EXPECT_EQ(RelativeTime::bestUnit(119), std::make_pair(qint64(1), TimeUnit::minute));
    EXPECT_EQ(RelativeTime::bestUnit(29 * 86400.0), std::make_pair(qint64(4), TimeUnit::week));
    // Only the unit is checked: 1e30 s is about 3e22 years, more than the qint64 count can hold.
    EXPECT_EQ(RelativeTime::bestUnit(1e30).second, TimeUnit::year);
    // 30 days of 86400 s, the same month length the text rows above rely on.
    EXPECT_DOUBLE_EQ(seconds(TimeUnit::month), 2592000);
    EXPECT_DOUBLE_EQ(TimeConstants::justNowThreshold, 5);
}
