#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QHBoxLayout;
class TranscriptStatisticsManager;

namespace HUI {
class IconButton;
}

// "Usage Statistics" over the transcript history: weeks, words and speaking rate, a footnote
// with the counts, and a refresh button that stays disabled while a recalculation runs.
class StatisticsSection
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit StatisticsSection(TranscriptStatisticsManager &manager, QWidget *parent = nullptr);

    HUI::IconButton *refreshButton() const { return refresh; }
    // The texts shown now, figure by figure and then the footnote, for tests and accessibility.
    QStringList shownTexts() const;

protected:
    void themeChanged() override;

private:
    void rebuild();

    TranscriptStatisticsManager &manager;
    HUI::IconButton *refresh;
    QWidget *figuresRow;
    QWidget *footnoteRow;
};
