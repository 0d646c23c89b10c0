#include "HaldenKit/Theme/ThemeClient.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

HUI::ThemeClient::ThemeClient(QWidget *self)
    : self(self), seenTheme(themeFor(self).name), seenScheme(colorSchemeFor(self))
{
    ThemeEnvironment &environment = ThemeEnvironment::shared();
    environment.clients.insert(self, this);
    environment.ensureWatching();
}

HUI::ThemeClient::~ThemeClient()
{
    ThemeEnvironment::shared().clients.remove(self);
}

const Theme &HUI::ThemeClient::theme() const
{
    return themeFor(self);
}

ColorScheme HUI::ThemeClient::colorScheme() const
{
    return colorSchemeFor(self);
}

Color HUI::ThemeClient::defaultTextColor() const
{
    return HUI::defaultTextColor(colorSchemeFor(self));
}
