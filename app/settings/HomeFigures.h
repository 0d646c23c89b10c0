#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TranscriptStatistics;

// One figure of the usage summary: "⭐ 3 weeks".
struct StatisticFigure
{
    QString emoji;
    QString value;
    QString label;
    bool operator==(const StatisticFigure &) const = default;
};

// What the Home pane says about the statistics: the figures in a row, then the footnote texts
// (empty before the first transcript).
struct HomeFigures
{
    std::vector<StatisticFigure> figures;
    QStringList footnote;
};

// Typing speed the time saved is reckoned at.
inline constexpr double typingWordsPerMinute = 40;

HomeFigures homeFigures(const TranscriptStatistics &statistics);
// 999 as it is, 1000 and up as "1.0K" in every locale.
QString formattedWordCount(qint64 words);
