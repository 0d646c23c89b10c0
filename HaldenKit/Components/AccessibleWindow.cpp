#include "HaldenKit/Components/AccessibleWindow.h"

#include "HaldenKit/Components/AccessibleControl.h"
#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Pressable.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QMetaObject>
#include <QStringList>
#include <QWidget>

#include <cstring>

namespace HUI {

namespace {

// The Qt class a widget is built on: a window made from QMenu, a combo box's popup or a
// scroll area keeps Qt's own interface, which knows its parts.
const char *nearestQtClass(const QObject *object)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const char *name = meta->className();
        if (name[0] == 'Q' && std::strchr(name, ':') == nullptr) {
            return name;
        }
    }
    return "";
}

// A plain widget: a window when it is one, else a container. Asked for as soon as it is made, a
// widget may still be without its parent (a page built before it is placed): the role follows
// what the widget is when asked.
class PlainWidgetInterface : public QAccessibleWidget
{
public:
    PlainWidgetInterface(QWidget *widget, QAccessible::Role windowRole)
        : QAccessibleWidget(widget, QAccessible::Client), windowRole(windowRole)
    {
    }
    QAccessible::Role role() const override
    {
        const Qt::WindowType type = widget()->windowType();
        const bool window = widget()->isWindow() && type != Qt::Popup && type != Qt::ToolTip;
        return window ? windowRole : QAccessible::Client;
    }
    // A composite that hands its focus to a part (a field's editor, a switch's track) is no
    // stop of its own: the part is, with its own role.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (forwardsFocus()) {
            state.focusable = false;
            state.focused = false;
        }
        return state;
    }
    QStringList actionNames() const override
    {
        return forwardsFocus() ? QStringList() : QAccessibleWidget::actionNames();
    }

private:
    bool forwardsFocus() const { return widget()->focusProxy() && !widget()->isWindow(); }

private:
    QAccessible::Role windowRole;
};

QAccessibleInterface *windowFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Controls, and widgets given a role of their own, are answered by the control interface.
    if (!widget || widget->property("_hui_accessible_role").isValid()
        || qobject_cast<const Pressable *>(widget)
        || dynamic_cast<const AccessibleControl *>(widget) || isAccessiblyDescribed(widget)) {
        return nullptr;
    }
    const char *base = nearestQtClass(widget);
    if (std::strcmp(base, "QDialog") == 0) {
        return new PlainWidgetInterface(widget, QAccessible::Dialog);
    }
    if (std::strcmp(base, "QWidget") == 0 || std::strcmp(base, "QFrame") == 0) {
        return new PlainWidgetInterface(widget, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installWindowAccessibility()
{
    // Moved to the end of the list, which Qt asks first.
    QAccessible::removeFactory(windowFactory);
    QAccessible::installFactory(windowFactory);
}

} // namespace HUI
