/*
 * Checks the wording homeFigures() gives to dictation statistics: the row of figures and the last
 * entry of the footnote. A table supplies raw totals and the expected text, and every row runs
 * under two default locales to show that the wording does not follow them.
 */
#include "app/settings/HomeFigures.h"

#include "app/dictation/TranscriptStatistics.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

QString figureLine(const HomeFigures &shown)
{
    QStringList parts;
    for (const StatisticFigure &figure : shown.figures) {
        parts << figure.value + QLatin1Char(' ') + figure.label;
    }
    return parts.join(QStringLiteral(" | "));
}

TEST(HomeFigures, WordTheSummary)
{
    struct Row
    {
        const char *name;
        qint64 transcriptions, words, trackedWords;
        double trackedSeconds;
        int daysSinceFirst; // -1: no transcript yet
        const char *figures;
        const char *footnoteEnd; // nullptr: no footnote
    };
    // Weeks start at one, so day 0 is week 1 and day 8 is week 2. Words are shortened from 1000
    // on: 1234 becomes 1.2K. 600 words in 300 seconds give 120 WPM. The saved times fit 40 tracked
    // words a minute: 600 / 40 is 15 minutes, and 2500 / 40 is 62.5, shown as 1h 2m.
    const Row rows[] {
        {"nothing dictated", 0, 0, 0, 0, -1, "0 weeks | 0 words", nullptr},
        {"first week", 1, 10, 0, 0, 0, "1 week | 10 words", "1 transcriptions"},
        {"second week", 3, 999, 0, 0, 8, "2 weeks | 999 words", "3 transcriptions"},
        {"a thousand words", 5, 1000, 0, 0, 0, "1 week | 1.0K words", "5 transcriptions"},
        {"rounded thousands", 5, 1234, 0, 0, 0, "1 week | 1.2K words", "5 transcriptions"},
        {"speaking rate", 2, 600, 600, 300, 0, "1 week | 600 words | 120 WPM", "~15m saved"},
        {"25 minutes saved", 2, 1000, 1000, 600, 0, "1 week | 1.0K words | 100 WPM", "~25m saved"},
        {"an hour saved", 2, 2400, 2400, 1200, 0, "1 week | 2.4K words | 120 WPM", "~1h saved"},
        {"an hour and two", 2, 2500, 2500, 1250, 0, "1 week | 2.5K words | 120 WPM",
            "~1h 2m saved"},
    };
    const QDateTime now = QDateTime::currentDateTime();
    // German writes a decimal comma, so a locale-aware format would turn "1.2K" into "1,2K" and
    // fail the second round.
    for (const char *locale : {"en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " in " + locale);
            TranscriptStatistics statistics = TranscriptStatistics::empty();
            statistics.totalTranscriptions = row.transcriptions;
            statistics.totalWords = row.words;
            statistics.trackedWords = row.trackedWords;
            statistics.trackedDuration = row.trackedSeconds;
            // For -1 the date stays as empty() left it, which stands for no transcript yet.
            if (row.daysSinceFirst >= 0) {
                statistics.firstTranscriptionDate = now.addDays(-row.daysSinceFirst);
            }
            const HomeFigures shown = homeFigures(statistics);
            EXPECT_EQ(figureLine(shown).toStdString(), row.figures);
            if (row.footnoteEnd) {
                ASSERT_FALSE(shown.footnote.isEmpty());
                EXPECT_EQ(shown.footnote.last().toStdString(), row.footnoteEnd);
                // Tracked speaking time brings the footnote to five entries; without it only the
                // transcription count remains.
                EXPECT_EQ(shown.footnote.size(), row.trackedSeconds > 0 ? 5 : 1);
            } else {
                EXPECT_TRUE(shown.footnote.isEmpty());
            }
        }
    }
    // The default locale is shared by the whole process, so it is set to C for the tests that run
    // afterwards.
    QLocale::setDefault(QLocale::c());
}

} // namespace
