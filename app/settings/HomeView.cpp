/*
 * Stacks the usage summary, a divider and the transcript history without gaps, and paints the
 * theme's background behind them.
 */
#include "app/settings/HomeView.h"

#include "app/recorder/TranscriptHistoryView.h"
#include "app/settings/SettingsStores.h"
#include "app/settings/StatisticsSection.h"

#include "HaldenKit/Components/Divider.h"

#include <QPainter>
#include <QVBoxLayout>

HomeView::HomeView(const SettingsStores &stores, QWidget *parent)
    : QWidget(parent), ThemeClient(this), section(new StatisticsSection(*stores.statistics))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(section);
    column->addWidget(new HUI::Divider);
    historyView = new TranscriptHistoryView(*stores.history, *stores.clock);
    // Only the history has a stretch factor, so it takes the height left over when the window
    // grows.
    column->addWidget(historyView, 1);
}

void HomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().bgColor.default_);
}
