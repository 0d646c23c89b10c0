#include "HaldenKit/Theme/ThemeScope.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QWidget>

HUI::ThemeScope::ThemeScope(QWidget *widget) : QObject(widget), owner(widget)
{
    setObjectName(QStringLiteral("HUI::ThemeScope"));
    ThemeEnvironment::shared().scopes.insert(widget, this);
}

HUI::ThemeScope::~ThemeScope()
{
    ThemeEnvironment::shared().scopes.remove(owner);
}

HUI::ThemeScope *HUI::ThemeScope::of(const QWidget *widget)
{
    return ThemeEnvironment::shared().scopes.value(widget);
}
