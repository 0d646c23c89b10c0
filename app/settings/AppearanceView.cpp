#include "app/settings/AppearanceView.h"

#include "app/services/ThemeManager.h"
#include "app/settings/SettingsBindings.h"

#include "HaldenKit/Components/Segment.h"
#include "HaldenKit/Components/SegmentedControl.h"
#include "HaldenKit/Components/Select.h"
#include "platform/core/UserDefaults.h"

namespace {

HUI::Select *themeSelect(HUI::Binding<QString> selection)
{
    auto *select = new HUI::Select(std::move(selection), std::nullopt);
    for (const Theme &theme : Theme::all()) {
        select->addOption(theme.displayName, theme.name);
    }
    select->block(true);
    return select;
}

} // namespace

AppearanceView::AppearanceView(ThemeManager &themeManager, UserDefaults &defaults, QWidget *parent)
    : SettingsFormPane(parent)
{
    HUI::Binding<QString> mode([&themeManager] { return rawValue(themeManager.currentTheme()); },
        [&themeManager](const QString &raw) {
            if (const auto theme = appThemeFromRawValue(raw)) {
                themeManager.setCurrentTheme(*theme);
            }
        });
    connect(&themeManager, &ThemeManager::themeChanged, this, [mode] { mode.notifyChanged(); });
    auto *segments = new HUI::SegmentedControlBuilder<QString>(mode,
        {new HUI::Segment(QStringLiteral("System"), rawValue(AppTheme::system)),
            new HUI::Segment(QStringLiteral("Light"), rawValue(AppTheme::light)),
            new HUI::Segment(QStringLiteral("Dark"), rawValue(AppTheme::dark))});
    segments->fullWidth(true);
    addSetting(QStringLiteral("Appearance Mode"), segments,
        QStringLiteral("System follows the desktop's appearance, or choose Light/Dark"));

    addSetting(QStringLiteral("Light Mode Theme"),
        themeSelect(defaultsTextBinding(
            defaults, ThemeManager::lightModeThemeKey, ThemeManager::defaultLightThemeName, this)),
        QStringLiteral("Theme to use when in light mode"));
    addSetting(QStringLiteral("Dark Mode Theme"),
        themeSelect(defaultsTextBinding(
            defaults, ThemeManager::darkModeThemeKey, ThemeManager::defaultDarkThemeName, this)),
        QStringLiteral("Theme to use when in dark mode"));
}
