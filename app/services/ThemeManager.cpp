#include "app/services/ThemeManager.h"

#include "HaldenKit/Theme/SizeVariant.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/services/AppearancePortal.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QPointer>

namespace {

const QString sizeVariantKey = QStringLiteral("sizeVariant");

void applyDefaultColorScheme(bool dark)
{
    HUI::setDefaultColorScheme(dark ? ColorScheme::dark : ColorScheme::light);
}

} // namespace

QString rawValue(AppTheme theme)
{
    switch (theme) {
    case AppTheme::system:
        return QStringLiteral("system");
    case AppTheme::light:
        return QStringLiteral("light");
    case AppTheme::dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

std::optional<AppTheme> appThemeFromRawValue(const QString &text)
{
    for (AppTheme theme : {AppTheme::system, AppTheme::light, AppTheme::dark}) {
        if (rawValue(theme) == text) {
            return theme;
        }
    }
    return std::nullopt;
}

ThemeManager &ThemeManager::shared()
{
    static ThemeManager *instance = [] {
        AppearancePortal &portal = AppearancePortal::shared();
        auto *manager = new ThemeManager(
            UserDefaults::standard(), [&portal] { return portal.prefersDark(); });
        HUI::setSizeVariantProvider([] {
            return UserDefaults::standard().stringValue(sizeVariantKey).value_or(QString());
        });
        applyDefaultColorScheme(portal.prefersDark());
        QObject::connect(
            &portal, &AppearancePortal::prefersDarkChanged, manager, [manager](bool dark) {
                applyDefaultColorScheme(dark);
                manager->systemAppearanceChanged();
            });
        return manager;
    }();
    return *instance;
}

ThemeManager::ThemeManager(
    UserDefaults &defaults, std::function<bool()> systemIsDark, QObject *parent)
    : QObject(parent), defaults(defaults), systemDark(std::move(systemIsDark))
{
    current = appThemeFromRawValue(defaults.stringValue(appThemeKey).value_or(QString()))
                  .value_or(AppTheme::system);
    NotificationCenter::shared().observe(ShellNotifications::uiSizeDidChange, this,
        [this](const Notification &) { uiSizeDidChange(); });
    // Queued: the write may come from any thread, and the announcement belongs on the main one.
    connect(&defaults, &UserDefaults::changed, this, &ThemeManager::userDefaultsDidChange,
        Qt::QueuedConnection);
}

void ThemeManager::setCurrentTheme(AppTheme theme)
{
    current = theme;
    defaults.set(appThemeKey, rawValue(theme));
    emit themeChanged();
    NotificationCenter::shared().post(ShellNotifications::themeDidChange);
}

bool ThemeManager::systemIsDark() const
{
    return systemDark && systemDark();
}

AppTheme ThemeManager::effectiveTheme() const
{
    if (current != AppTheme::system) {
        return current;
    }
    return systemIsDark() ? AppTheme::dark : AppTheme::light;
}

Theme ThemeManager::resolvedTheme() const
{
    const bool dark = effectiveTheme() == AppTheme::dark;
    const QString name = dark
        ? defaults.stringValue(darkModeThemeKey).value_or(defaultDarkThemeName)
        : defaults.stringValue(lightModeThemeKey).value_or(defaultLightThemeName);
    if (const Theme *theme = Theme::find(name)) {
        return *theme;
    }
    return dark ? Theme::dark() : Theme::light();
}

void ThemeManager::systemAppearanceChanged()
{
    if (current == AppTheme::system) {
        announce();
    }
}

void ThemeManager::uiSizeDidChange()
{
    emit themeChanged();
}

void ThemeManager::userDefaultsDidChange()
{
    announce();
}

void ThemeManager::announce()
{
    emit themeChanged();
    NotificationCenter::shared().post(ShellNotifications::themeDidChange);
}
