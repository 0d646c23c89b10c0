/*
 * Registers each scope in ThemeEnvironment's table for as long as it lives and puts its palette on
 * the owner, painting an opaque window's background from an event filter.
 */
#include "HaldenKit/Theme/ThemeScope.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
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

void HUI::ThemeScope::applyPalette(const QPalette &palette)
{
    // Windows that are translucent, fill themselves or already have no system background are left
    // alone, so resetPalette() may simply clear the attribute set here.
    if (owner->isWindow() && !paintsWindowBackground
        && !owner->testAttribute(Qt::WA_TranslucentBackground)
        && !owner->testAttribute(Qt::WA_NoSystemBackground) && !owner->autoFillBackground()) {
        paintsWindowBackground = true;
        owner->setAttribute(Qt::WA_NoSystemBackground);
        owner->installEventFilter(this);
    }
    owner->setPalette(palette);
}

void HUI::ThemeScope::resetPalette()
{
    if (paintsWindowBackground) {
        paintsWindowBackground = false;
        owner->removeEventFilter(this);
        owner->setAttribute(Qt::WA_NoSystemBackground, false);
    }
    owner->setPalette(QPalette());
}

bool HUI::ThemeScope::eventFilter(QObject *watched, QEvent *event)
{
    if (paintsWindowBackground && watched == owner && event->type() == QEvent::Paint) {
        QPainter painter(owner);
        painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), owner->palette().window());
    }
    // Letting the event through makes the widget's own painting follow on top of the fill.
    return false;
}
