#include "HaldenKit/Components/AccessibleControl.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace HUI {

namespace {

class ControlInterface : public QAccessibleWidget
{
public:
    ControlInterface(QWidget *widget, const AccessibleControl *control)
        : QAccessibleWidget(widget, control->accessibleRole()), control(control)
    {
    }
    QAccessible::Role role() const override { return control->accessibleRole(); }
    QAccessible::State state() const override
    {
        QAccessible::State merged = QAccessibleWidget::state();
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
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return control->accessibleValue();
        }
        return QAccessibleWidget::text(t);
    }

private:
    const AccessibleControl *control;
};

QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) {
        return nullptr;
    }
    if (const auto *control = dynamic_cast<const AccessibleControl *>(widget)) {
        return new ControlInterface(widget, control);
    }
    return nullptr;
}

} // namespace

AccessibleControl::AccessibleControl(QWidget *self) : self(self)
{
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void AccessibleControl::announceStateChange(QAccessible::State changed) const
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleStateChangeEvent event(self, changed);
    QAccessible::updateAccessibility(&event);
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

} // namespace HUI
