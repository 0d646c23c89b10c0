#pragma once

#include <QWidget>

// Placeholder for the settings window until its panes are built: the 900 × 800 window titled
// "General" that the settings commands open, in the current theme, saying what is not there yet
// and offering Quit (so the app stays closable where the desktop has no tray).
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 800;
    static constexpr int minimumWidth = 700;
    static constexpr int minimumHeight = 500;

    SettingsWindow();

    // Light or dark window palette and the theme's default background, from the theme manager.
    void applyAppearance();

signals:
    void willClose(SettingsWindow *window);

protected:
    void closeEvent(QCloseEvent *event) override;
};
