#include "HaldenKit/Theme/ThemeEnvironment.h"

#include "HaldenKit/Theme/ThemeClient.h"
#include "HaldenKit/Theme/ThemeScope.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace HUI {

ThemeEnvironment &ThemeEnvironment::shared()
{
    // Never destroyed: widgets may outlive static destructors at exit.
    static ThemeEnvironment *environment = new ThemeEnvironment;
    return *environment;
}

ThemeEnvironment::ThemeEnvironment() = default;

void ThemeEnvironment::ensureWatching()
{
    if (!watching && QCoreApplication::instance()) {
        // Reparenting sends QEvent::ParentChange to the moved widget only; an application
        // filter sees it whatever the widget's class.
        QCoreApplication::instance()->installEventFilter(this);
        watching = true;
    }
}

bool ThemeEnvironment::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ParentChange && watched->isWidgetType()
        && !(clients.isEmpty() && scopes.isEmpty())) {
        refresh(static_cast<QWidget *>(watched), false);
    }
    return false;
}

ThemeScope *ThemeEnvironment::scopeFor(QWidget *widget)
{
    if (ThemeScope *scope = scopes.value(widget)) {
        return scope;
    }
    ensureWatching();
    return new ThemeScope(widget);
}

void ThemeEnvironment::dropIfEmpty(ThemeScope *scope)
{
    if (scope->isEmpty()) {
        delete scope;
    }
}

void ThemeEnvironment::refresh(QWidget *root, bool announce)
{
    bool changed = false;
    refreshWidget(root, changed);
    if (announce || changed) {
        emit themeChanged(root, ++currentVersion);
    }
}

void ThemeEnvironment::refreshWidget(QWidget *widget, bool &changed)
{
    if (ThemeScope *scope = scopes.value(widget); scope && scope->setsColorScheme()) {
        const QPalette palette = paletteFor(themeFor(widget), colorSchemeFor(widget));
        if (widget->palette() != palette) {
            scope->applyPalette(palette);
            changed = true;
        }
    }
    if (ThemeClient *client = clients.value(widget)) {
        const Theme &theme = themeFor(widget);
        const ColorScheme scheme = colorSchemeFor(widget);
        if (client->seenTheme != theme.name || client->seenScheme != scheme) {
            client->seenTheme = theme.name;
            client->seenScheme = scheme;
            client->themeChanged();
            widget->update();
            changed = true;
        }
    }
    // A copy: themeChanged() may add or remove children.
    const QObjectList children = widget->children();
    for (QObject *child : children) {
        if (child->isWidgetType()) {
            refreshWidget(static_cast<QWidget *>(child), changed);
        }
    }
}

void withTheme(QWidget *widget, const Theme &theme)
{
    ThemeEnvironment &environment = ThemeEnvironment::shared();
    ThemeScope *scope = environment.scopeFor(widget);
    if (scope->theme && scope->theme->name == theme.name) {
        return;
    }
    scope->theme = theme;
    environment.refresh(widget, true);
}

void clearTheme(QWidget *widget)
{
    ThemeEnvironment &environment = ThemeEnvironment::shared();
    ThemeScope *scope = ThemeScope::of(widget);
    if (!scope || !scope->theme) {
        return;
    }
    scope->theme.reset();
    environment.dropIfEmpty(scope);
    environment.refresh(widget, true);
}

void withThemeColorScheme(QWidget *widget, bool follow)
{
    ThemeEnvironment &environment = ThemeEnvironment::shared();
    ThemeScope *scope = follow ? environment.scopeFor(widget) : ThemeScope::of(widget);
    if (!scope || scope->followsColorScheme == follow) {
        return;
    }
    scope->followsColorScheme = follow;
    if (!scope->setsColorScheme()) {
        scope->resetPalette();
        environment.dropIfEmpty(scope);
    }
    environment.refresh(widget, true);
}

void withColorScheme(QWidget *widget, std::optional<ColorScheme> scheme)
{
    ThemeEnvironment &environment = ThemeEnvironment::shared();
    ThemeScope *scope = scheme ? environment.scopeFor(widget) : ThemeScope::of(widget);
    if (!scope || scope->forcedScheme == scheme) {
        return;
    }
    scope->forcedScheme = scheme;
    if (!scope->setsColorScheme()) {
        scope->resetPalette();
        environment.dropIfEmpty(scope);
    }
    environment.refresh(widget, true);
}

const Theme &themeFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const ThemeScope *scope = ThemeScope::of(w); scope && scope->theme) {
            return *scope->theme;
        }
    }
    return Theme::default_();
}

ColorScheme colorSchemeFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const ThemeScope *scope = ThemeScope::of(w); scope && scope->forcedScheme) {
            return *scope->forcedScheme;
        }
        if (const ThemeScope *scope = ThemeScope::of(w); scope && scope->followsColorScheme) {
            return themeFor(w).colorScheme();
        }
    }
    return defaultColorScheme();
}

Color defaultTextColor(ColorScheme scheme)
{
    return scheme == ColorScheme::dark ? Color::rgba(1, 1, 1, 0.85) : Color::rgba(0, 0, 0, 0.85);
}

Color defaultTextColor(const QWidget *widget)
{
    return defaultTextColor(colorSchemeFor(widget));
}

QPalette paletteFor(const Theme &theme, ColorScheme scheme)
{
    QPalette palette;
    const QColor label = defaultTextColor(scheme);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, theme.bgColor.default_);
        palette.setColor(group, QPalette::WindowText, label);
        palette.setColor(group, QPalette::Base, theme.bgColor.default_);
        palette.setColor(group, QPalette::AlternateBase, theme.bgColor.muted);
        palette.setColor(group, QPalette::Text, theme.fgColor.default_);
        palette.setColor(group, QPalette::PlaceholderText, theme.fgColor.muted);
        palette.setColor(group, QPalette::Button, theme.control.bgColor.rest);
        palette.setColor(group, QPalette::ButtonText, theme.control.fgColor.rest);
        palette.setColor(group, QPalette::BrightText, theme.fgColor.onEmphasis);
        palette.setColor(group, QPalette::Highlight, theme.bgColor.accent.emphasis);
        palette.setColor(group, QPalette::HighlightedText, theme.fgColor.onEmphasis);
        palette.setColor(group, QPalette::Link, theme.fgColor.link);
        palette.setColor(group, QPalette::LinkVisited,
            theme.fgColor.done.isClear() ? theme.fgColor.link : theme.fgColor.done.toQColor());
        palette.setColor(group, QPalette::ToolTipBase, theme.components.tooltip.bgColor);
        palette.setColor(group, QPalette::ToolTipText, theme.components.tooltip.fgColor);
        palette.setColor(group, QPalette::Light, theme.bgColor.default_);
        palette.setColor(group, QPalette::Midlight, theme.borderColor.muted);
        palette.setColor(group, QPalette::Mid, theme.borderColor.default_);
        palette.setColor(group, QPalette::Dark, theme.borderColor.emphasis);
        palette.setColor(group, QPalette::Shadow, theme.fgColor.black);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, theme.bgColor.default_);
    palette.setColor(QPalette::Disabled, QPalette::Base, theme.bgColor.disabled);
    palette.setColor(QPalette::Disabled, QPalette::Button, theme.bgColor.disabled);
    for (QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        palette.setColor(QPalette::Disabled, role, theme.fgColor.disabled);
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, theme.bgColor.neutral.emphasis);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, theme.fgColor.onEmphasis);
    return palette;
}

void setDefaultColorScheme(ColorScheme scheme)
{
    ThemeEnvironment &environment = ThemeEnvironment::shared();
    if (environment.fallbackScheme == scheme) {
        return;
    }
    environment.fallbackScheme = scheme;
    bool changed = false;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        environment.refreshWidget(window, changed);
    }
    emit environment.themeChanged(nullptr, ++environment.currentVersion);
}

ColorScheme defaultColorScheme()
{
    return ThemeEnvironment::shared().fallbackScheme;
}

} // namespace HUI
