#pragma once

#include "app/settings/SettingsFormPane.h"

class ThemeManager;
class UserDefaults;

// The appearance choice and the theme used in light and in dark appearance. Writes only; the
// theme manager restyles every window, this one included.
class AppearanceView : public SettingsFormPane
{
    Q_OBJECT
public:
    AppearanceView(ThemeManager &themeManager, UserDefaults &defaults, QWidget *parent = nullptr);
};
