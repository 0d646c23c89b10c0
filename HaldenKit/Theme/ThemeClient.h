#pragma once

#include "HaldenKit/Theme/Theme.h"

class QWidget;

namespace HUI {

// Mixin for widgets that draw with the theme in effect. When the theme or colour scheme in
// effect changes (a scope above is set or cleared, or the widget moves under another scope),
// the environment calls themeChanged() once and schedules one repaint.
//
// List it after the QWidget base so the widget is constructed first:
//
//     class Badge : public QAbstractButton, public HUI::ThemeClient { … };
//     Badge::Badge(QWidget *parent) : QAbstractButton(parent), ThemeClient(this) {}
//
// ThemedWidget is the ready-made QWidget with this mixin.
class ThemeClient
{
public:
    explicit ThemeClient(QWidget *self);
    virtual ~ThemeClient();
    ThemeClient(const ThemeClient &) = delete;
    ThemeClient &operator=(const ThemeClient &) = delete;

    // The theme in effect for this widget (see HUI::themeFor).
    const Theme &theme() const;
    ColorScheme colorScheme() const;
    // Black at 85 % in a light scheme, white at 85 % in a dark one.
    Color defaultTextColor() const;

protected:
    // Called on the GUI thread after the theme or scheme in effect changed, before the
    // repaint. Widgets that cache metrics or fonts refresh them here.
    virtual void themeChanged() { }

private:
    friend class ThemeEnvironment;
    QWidget *self;
    QString seenTheme;
    ColorScheme seenScheme;
};

} // namespace HUI
