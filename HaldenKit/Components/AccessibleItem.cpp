#include "HaldenKit/Components/AccessibleItem.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace HUI {

namespace {

class AccessibleItemInterface : public QAccessibleWidget
{
public:
    AccessibleItemInterface(QWidget *widget, const AccessibleItem *item)
        : QAccessibleWidget(widget, item->accessibleRole()), item(item)
    {
    }

    QAccessible::Role role() const override { return item->accessibleRole(); }

    QAccessible::State state() const override
    {
        QAccessible::State merged = QAccessibleWidget::state();
        const QAccessible::State own = item->accessibleState();
        merged.checkable |= own.checkable;
        merged.checked |= own.checked;
        merged.expandable |= own.expandable;
        merged.expanded |= own.expanded;
        merged.collapsed |= own.collapsed;
        merged.selectable |= own.selectable;
        merged.selected |= own.selected;
        merged.focused |= own.focused;
        merged.focusable |= own.focusable;
        return merged;
    }

private:
    const AccessibleItem *item;
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget) {
        return nullptr;
    }
    if (const auto *item = dynamic_cast<const AccessibleItem *>(widget)) {
        return new AccessibleItemInterface(widget, item);
    }
    return nullptr;
}

} // namespace

void registerAccessibleItems()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyAccessibleStateChanged(QWidget *widget, QAccessible::State changed)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace HUI
