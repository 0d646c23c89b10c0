#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QHash>
#include <QObject>
#include <QPalette>

class QWidget;

namespace HUI {

class ThemeClient;
class ThemeScope;

// How a theme reaches widgets: a theme set on a widget applies to it and all its descendants,
// the innermost setting wins, and a reparented widget follows its new ancestors. Without any
// setting the theme is Theme::default_() (light). Main thread only.
//
// The colour scheme (light or dark) is separate: withThemeColorScheme(w) makes it follow the
// theme in effect at w for w's subtree, withColorScheme(w, scheme) sets it outright, and either
// sets a palette built from the theme on w so plain Qt widgets inside follow it. Elsewhere the
// scheme is defaultColorScheme().

// Sets theme for widget's subtree. Setting a theme with the name already set is no change.
void withTheme(QWidget *widget, const Theme &theme);
// Removes the theme set on widget; it then inherits from its ancestors.
void clearTheme(QWidget *widget);
// Makes widget's subtree take its colour scheme from the theme in effect at widget.
void withThemeColorScheme(QWidget *widget, bool follow = true);
// Sets the colour scheme of widget's subtree outright, whatever its theme (with the palette of
// that theme in that scheme); none removes it. It wins over withThemeColorScheme on the same
// widget.
void withColorScheme(QWidget *widget, std::optional<ColorScheme> scheme);

// The theme in effect for widget (nearest setting on it or an ancestor), else the default.
// The reference stays valid until that setting changes; do not keep it past the paint.
const Theme &themeFor(const QWidget *widget);
ColorScheme colorSchemeFor(const QWidget *widget);
// The default text colour standing for the platform's label colour.
Color defaultTextColor(ColorScheme scheme);
Color defaultTextColor(const QWidget *widget);
// The palette a colour-scheme scope sets: window and base from bgColor.default, window text
// the default text colour, text fgColor.default, highlight the accent, and so on.
QPalette paletteFor(const Theme &theme, ColorScheme scheme);

// The scheme where no withThemeColorScheme applies (the desktop's appearance; light by
// default). Changing it refreshes every themed widget.
void setDefaultColorScheme(ColorScheme scheme);
ColorScheme defaultColorScheme();

// Announces every change of the theme or scheme in effect: one themeChanged per change, with
// the root of the affected subtree and a version that grows with each change.
class ThemeEnvironment : public QObject
{
    Q_OBJECT
public:
    static ThemeEnvironment &shared();

    quint64 version() const { return currentVersion; }

signals:
    void themeChanged(QWidget *root, quint64 version);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ThemeScope;
    friend class ThemeClient;
    friend void withTheme(QWidget *, const Theme &);
    friend void clearTheme(QWidget *);
    friend void withThemeColorScheme(QWidget *, bool);
    friend void withColorScheme(QWidget *, std::optional<ColorScheme>);
    friend void setDefaultColorScheme(ColorScheme);
    friend ColorScheme defaultColorScheme();

    ThemeEnvironment();
    void ensureWatching();
    ThemeScope *scopeFor(QWidget *widget);
    void dropIfEmpty(ThemeScope *scope);
    // Brings palettes and clients of root's subtree up to date; announces when anything moved.
    void refresh(QWidget *root, bool announce);
    void refreshWidget(QWidget *widget, bool &changed);

    QHash<const QWidget *, ThemeScope *> scopes;
    QHash<const QWidget *, ThemeClient *> clients;
    quint64 currentVersion = 0;
    bool watching = false;
    ColorScheme fallbackScheme = ColorScheme::light;
};

} // namespace HUI
