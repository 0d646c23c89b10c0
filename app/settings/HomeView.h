#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

struct SettingsStores;
class StatisticsSection;

// The pane the window opens on: the usage summary above the transcript history.
class HomeView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    HomeView(const SettingsStores &stores, QWidget *parent = nullptr);

    StatisticsSection *statistics() const { return section; }
    QWidget *history() const { return historyView; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StatisticsSection *section;
    QWidget *historyView = nullptr;
};
