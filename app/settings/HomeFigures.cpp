/*
 * Turns the transcript statistics into the short texts of the usage summary. Weeks and words are
 * always given, while speed, recorded time and time saved need a tracked duration above zero.
 */
#include "app/settings/HomeFigures.h"

#include "app/dictation/TranscriptStatistics.h"

QString formattedWordCount(qint64 words)
{
    // 999 stays "999", while 12340 is divided to 12.34 and shown as "12.3K". There is no larger
    // unit, so a million reads "1000.0K".
    if (words <= 999) {
        return QString::number(words);
    }
    // QString::number is locale-free: "1.2K" under de_DE too.
    return QString::number(double(words) / 1000.0, 'f', 1) + QLatin1Char('K');
}

HomeFigures homeFigures(const TranscriptStatistics &statistics)
{
    HomeFigures result;
    const int weeks = statistics.weeksActive();
    result.figures.push_back({QStringLiteral("⭐"), QString::number(weeks),
        weeks == 1 ? QStringLiteral("week") : QStringLiteral("weeks")});
    result.figures.push_back(
        {QStringLiteral("🚀"), formattedWordCount(statistics.totalWords), QStringLiteral("words")});
    const bool timed = statistics.trackedDuration > 0;
    if (timed) {
        // The duration is in seconds: 150 words in 90 seconds give 150 / 1.5 = 100. The fraction
        // is cut off, and the check above rules out dividing by zero.
        const auto wpm
            = qint64(double(statistics.trackedWords) / (statistics.trackedDuration / 60.0));
        result.figures.push_back(
            {QStringLiteral("👍"), QString::number(wpm), QStringLiteral("WPM")});
    }
    if (statistics.totalTranscriptions >= 1) {
        result.footnote << QString::number(statistics.totalTranscriptions)
                + QStringLiteral(" transcriptions");
        if (timed) {
            result.footnote << QStringLiteral("·")
                            << statistics.formattedRecordedDuration() + QStringLiteral(" recorded")
                            << QStringLiteral("·")
                            << QLatin1Char('~')
                    + statistics.formattedTimeSaved(typingWordsPerMinute)
                    + QStringLiteral(" saved");
        }
    }
    return result;
}
