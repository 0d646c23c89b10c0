#pragma once

#include "app/settings/SettingsStores.h"

#include <QWidget>

#include <functional>

class SettingsView;

// The "Tavrin Settings" window: 900 × 800 centred in the window manager's frame, the settings
// view inside the theme wrapper, the background re-applied on every theme change. Ctrl+W closes
// it, Ctrl+Q quits.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultWidth = 900;
    static constexpr int defaultHeight = 800;
    static constexpr int minimumWidth = 700;
    static constexpr int minimumHeight = 500;

    struct Options
    {
        // True where the desktop has no tray to quit from.
        bool quitButton = false;
        SettingsStores stores = SettingsStores::shared();
        std::function<void()> showOnboarding = {};
    };

    SettingsWindow();
    explicit SettingsWindow(Options options);

    SettingsView *view() const { return settingsView; }

    // Light or dark window palette and the theme's default background, from the theme manager.
    void applyAppearance();

signals:
    void willClose(SettingsWindow *window);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SettingsStores stores;
    SettingsView *settingsView;
};
