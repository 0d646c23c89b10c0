#pragma once

#include <QString>

#include <vector>

// One row of the settings sidebar; a tab is known by its title.
struct SettingsTab
{
    QString title;
    QString symbol;
    // The object name of the pane shown for it.
    QString identity;
};

// The eight tabs in sidebar order, "Home" first.
const std::vector<SettingsTab> &settingsTabs();
// The tab's symbol; "gear" for a title that names no tab.
QString settingsTabSymbol(const QString &title);
