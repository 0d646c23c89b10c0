#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QObject>
#include <QString>

#include <functional>

class UserDefaults;

enum class AppTheme { system, light, dark };

QString rawValue(AppTheme theme);
// None for texts that are no raw value (case-sensitive).
std::optional<AppTheme> appThemeFromRawValue(const QString &text);

// The appearance choice and the theme every window shows now. Announces a possible change
// (themeChanged, then "ThemeDidChange") after every settings write, a change of the desktop's
// dark preference while following the system, and "uiSizeDidChange" (themeChanged only).
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    static inline const QString appThemeKey = QStringLiteral("appTheme");
    static inline const QString darkModeThemeKey = QStringLiteral("darkModeTheme");
    static inline const QString lightModeThemeKey = QStringLiteral("lightModeTheme");
    static inline const QString defaultDarkThemeName = QStringLiteral("dark-tavrin");
    static inline const QString defaultLightThemeName = QStringLiteral("light-tavrin");

    // Over UserDefaults::standard() and the desktop portal; also installs HaldenKit's size
    // variant provider and default colour scheme.
    static ThemeManager &shared();

    // systemIsDark: the desktop's preference, asked on every resolve.
    ThemeManager(
        UserDefaults &defaults, std::function<bool()> systemIsDark, QObject *parent = nullptr);

    AppTheme currentTheme() const { return current; }
    void setCurrentTheme(AppTheme theme);

    Theme resolvedTheme() const;
    AppTheme effectiveTheme() const;
    bool systemIsDark() const;

    void systemAppearanceChanged();
    void uiSizeDidChange();
    void userDefaultsDidChange();

signals:
    // The change publisher: every ThemedView re-applies the resolved theme.
    void themeChanged();

private:
    void announce();

    UserDefaults &defaults;
    std::function<bool()> systemDark;
    AppTheme current = AppTheme::system;
};
