#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QObject>

#include <optional>

class QWidget;

namespace HUI {

// What HUI::withTheme, HUI::withThemeColorScheme and HUI::withColorScheme attach to a widget: a
// child object that holds the theme for the widget's subtree and whether the colour scheme (light
// or dark) follows the theme there or is set outright. Created and removed through
// ThemeEnvironment.h only.
class ThemeScope : public QObject
{
    Q_OBJECT
public:
    explicit ThemeScope(QWidget *widget);
    ~ThemeScope() override;

    QWidget *widget() const { return owner; }

    std::optional<Theme> theme;
    bool followsColorScheme = false;
    // A scheme set for the subtree whatever the theme; wins over following the theme.
    std::optional<ColorScheme> forcedScheme;

    bool isEmpty() const { return !theme && !followsColorScheme && !forcedScheme; }
    bool setsColorScheme() const { return followsColorScheme || forcedScheme; }

    // Sets the scheme palette on the widget. On an opaque window the scope paints the window
    // background itself: Qt's own window background makes a palette change paint every
    // non-opaque child twice.
    void applyPalette(const QPalette &palette);
    void resetPalette();

    // The scope attached to widget, or nullptr.
    static ThemeScope *of(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *owner;
    bool paintsWindowBackground = false;
};

} // namespace HUI
