#include "HaldenKit/Components/AccessibleControl.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/AccessibleWindow.h"
#include "HaldenKit/Components/PressIndicator.h"
#include "HaldenKit/Components/Pressable.h"
#include "HaldenKit/Components/Text.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace HUI {

namespace {

const char *const roleProperty = "_hui_accessible_role";
const char *const checkedProperty = "_hui_accessible_checked";
const char *const valueProperty = "_hui_accessible_value";

QHash<const QObject *, std::function<void()>> &pressActions()
{
    static QHash<const QObject *, std::function<void()>> instance;
    return instance;
}

// The one interface for HaldenKit's painted widgets: a control answers for itself; a plain
// widget carries its role, check state and value as properties. The control is looked up on
// every query: an interface made while a base class was still being constructed (a Pressable
// taking its role) would otherwise never see the control it becomes.
class ControlInterface : public QAccessibleWidget
{
public:
    explicit ControlInterface(QWidget *widget) : QAccessibleWidget(widget, roleOf(widget)) { }
    QAccessible::Role role() const override { return roleOf(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State merged = QAccessibleWidget::state();
        if (const AccessibleControl *control = controlOf(widget())) {
            const QAccessible::State own = control->accessibleState();
            merged.checkable |= own.checkable;
            merged.checked |= own.checked;
            merged.checkStateMixed |= own.checkStateMixed;
            merged.selected |= own.selected;
            merged.selectable |= own.selectable;
            merged.pressed |= own.pressed;
            merged.expanded |= own.expanded;
            merged.collapsed |= own.collapsed;
            merged.expandable |= own.expandable;
            return merged;
        }
        const QVariant checked = widget()->property(checkedProperty);
        if (checked.isValid()) {
            merged.checkable = true;
            merged.checked = checked.toBool();
        }
        if (role() == QAccessible::ComboBox) {
            merged.expandable = true;
            merged.expanded = widget()->accessibleDescription() == QStringLiteral("Expanded");
        }
        return merged;
    }
    QString text(QAccessible::Text t) const override
    {
        const AccessibleControl *control = controlOf(widget());
        if (t == QAccessible::Value) {
            return control ? control->accessibleValue()
                           : widget()->property(valueProperty).toString();
        }
        if (t == QAccessible::Name && control && widget()->accessibleName().isEmpty()) {
            if (QString label = control->accessibleLabel(); !label.isEmpty()) {
                return label;
            }
        }
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty()) {
            if (const auto *words = qobject_cast<const Text *>(widget())) {
                return words->text();
            }
            // The clickable part of a composite (a select's trigger, the focus proxy of a
            // field) is named where the composite is: by its form label.
            QWidget *holder = widget()->parentWidget();
            if (holder && !holder->isWindow() && holder->focusProxy() == widget()) {
                return holder->accessibleName();
            }
            // A select's trigger sits a box or two inside the select its label names.
            for (int level = 0; role() == QAccessible::ComboBox && holder && level < 3;
                 ++level, holder = holder->parentWidget()) {
                if (holder->isWindow()) {
                    break;
                }
                if (!holder->accessibleName().isEmpty()) {
                    return holder->accessibleName();
                }
            }
        }
        return own;
    }

    // A Pressable's first action is what a click does, named for its kind.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A Pressable shown as a mere label (a handle that only the pointer drags) has no
        // click to offer.
        const bool label = role() == QAccessible::StaticText;
        if ((qobject_cast<const Pressable *>(widget()) || pressActions().contains(widget()))
            && widget()->isEnabled() && !label) {
            names.prepend(clickActionName());
        }
        return names;
    }
    void doAction(const QString &name) override
    {
        if (name == clickActionName() && widget()->isEnabled()) {
            if (const auto press = pressActions().value(widget())) {
                press();
                return;
            }
        }
        if (qobject_cast<Pressable *>(widget()) && name == clickActionName()) {
            // The Pressable's own press target runs what a click or Space runs.
            if (auto *indicator
                = widget()->findChild<PressIndicator *>(QString(), Qt::FindDirectChildrenOnly)) {
                indicator->activate();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == clickActionName()) {
            return {QStringLiteral("Space")};
        }
        return QAccessibleWidget::keyBindingsForAction(name);
    }

private:
    QString clickActionName() const
    {
        const QAccessible::Role r = role();
        if (r == QAccessible::ComboBox) {
            return QAccessibleActionInterface::showMenuAction();
        }
        if (state().checkable && r != QAccessible::RadioButton) {
            return QAccessibleActionInterface::toggleAction();
        }
        return QAccessibleActionInterface::pressAction();
    }

    static const AccessibleControl *controlOf(const QWidget *widget)
    {
        return dynamic_cast<const AccessibleControl *>(widget);
    }
    static QAccessible::Role roleOf(const QWidget *widget)
    {
        const AccessibleControl *control = controlOf(widget);
        return control ? control->accessibleRole() : accessibleRole(widget);
    }
};

QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // A described widget (a table's column header is also a Pressable) is answered by its
    // description, whichever factory Qt happens to ask first.
    if (!widget || isAccessiblyDescribed(widget)) {
        return nullptr;
    }
    if (dynamic_cast<const AccessibleControl *>(widget) || widget->property(roleProperty).isValid()
        || qobject_cast<const Pressable *>(widget)) {
        return new ControlInterface(widget);
    }
    return nullptr;
}

// An interface Qt made before the widget had its role (a name set while a screen reader
// listens makes one) is Qt's plain one and would hide the role, check state and value for
// good: drop it, so the next query comes through controlFactory.
void replaceStaleInterface(QWidget *widget)
{
    if (!QAccessible::isActive() || !widget->property(roleProperty).isValid()
        || isAccessiblyDescribed(widget)) {
        return;
    }
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<ControlInterface *>(existing)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
}

// Qt asks the factory installed last first: at the end of the list ours come before Qt's own
// widget factory, which would answer a plain window as a mere client.
void installFactories()
{
    QAccessible::removeFactory(controlFactory);
    QAccessible::installFactory(controlFactory);
    installWindowAccessibility();
}

// Again with the first control, once the application has installed Qt's factory after its
// start-up routines.
void installOnce()
{
    static const bool installed = [] {
        installFactories();
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// With the application, not only with the first control: Qt makes and keeps an interface for a
// widget as soon as it is named, even with no screen reader listening, so a field a form label
// named before any control existed kept Qt's plain interface for good.
Q_COREAPP_STARTUP_FUNCTION(installFactories)

AccessibleControl::AccessibleControl(QWidget *self) : self(self)
{
    installOnce();
}

void AccessibleControl::announceStateChange(QAccessible::State changed) const
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleStateChangeEvent event(self, changed);
    QAccessible::updateAccessibility(&event);
}

void AccessibleControl::announceSelectionChange() const
{
    QAccessible::State changed;
    changed.selected = true;
    announceStateChange(changed);
}

void setControlAccessibleName(QWidget *control, const QString &name)
{
    for (QWidget *w = control; w; w = w->focusProxy()) {
        w->setAccessibleName(name);
    }
}

void setControlAccessibleDescription(QWidget *control, const QString &description)
{
    for (QWidget *w = control; w; w = w->focusProxy()) {
        w->setAccessibleDescription(description);
    }
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installOnce();
    widget->setProperty(roleProperty, int(role));
    replaceStaleInterface(widget);
}

void setPressableAccessibleRole(QWidget *pressable)
{
    // One made inside a window may already have Qt's plain interface, which the role replaces.
    if (pressable->parent()) {
        setAccessibleRole(pressable, QAccessible::Button);
        return;
    }
    // Nothing has asked a widget still being made without a parent for its interface: making
    // one here, or even a property to answer from, would cost each of a sidebar's thousand
    // rows. Any Pressable without a role of its own is a Button.
    installOnce();
}

void setAccessibleChecked(QWidget *widget, std::optional<bool> checked)
{
    installOnce();
    widget->setProperty(checkedProperty, checked ? QVariant(*checked) : QVariant());
    replaceStaleInterface(widget);
}

void setAccessibleValue(QWidget *widget, const QString &value)
{
    installOnce();
    widget->setProperty(valueProperty, value);
    replaceStaleInterface(widget);
}

void setAccessiblePressAction(QWidget *widget, std::function<void()> press)
{
    installOnce();
    if (!press) {
        pressActions().remove(widget);
        return;
    }
    if (!pressActions().contains(widget)) {
        QObject::connect(widget, &QObject::destroyed,
            [key = static_cast<const QObject *>(widget)] { pressActions().remove(key); });
    }
    pressActions().insert(widget, std::move(press));
}

QAccessible::Role accessibleRole(const QWidget *widget)
{
    const QVariant role = widget->property(roleProperty);
    if (role.isValid()) {
        return QAccessible::Role(role.toInt());
    }
    return qobject_cast<const Pressable *>(widget) ? QAccessible::Button : QAccessible::Client;
}

} // namespace HUI
