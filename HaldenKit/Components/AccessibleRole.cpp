#include "HaldenKit/Components/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace HUI {

namespace {

const char *const roleProperty = "_hui_accessible_role";
const char *const checkedProperty = "_hui_accessible_checked";
const char *const valueProperty = "_hui_accessible_value";

class AccessibleWidget : public QAccessibleWidget
{
public:
    explicit AccessibleWidget(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Role(widget->property(roleProperty).toInt()))
    {
    }

    QAccessible::Role role() const override
    {
        return QAccessible::Role(widget()->property(roleProperty).toInt());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant checked = widget()->property(checkedProperty);
        if (checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        if (role() == QAccessible::ComboBox) {
            s.expandable = true;
            s.expanded = widget()->accessibleDescription() == QStringLiteral("Expanded");
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            return widget()->property(valueProperty).toString();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(roleProperty).isValid()) {
        return new AccessibleWidget(widget);
    }
    return nullptr;
}

void installOnce()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installOnce();
    widget->setProperty(roleProperty, int(role));
}

void setAccessibleChecked(QWidget *widget, std::optional<bool> checked)
{
    widget->setProperty(checkedProperty, checked ? QVariant(*checked) : QVariant());
}

void setAccessibleValue(QWidget *widget, const QString &value)
{
    widget->setProperty(valueProperty, value);
}

QAccessible::Role accessibleRole(const QWidget *widget)
{
    const QVariant role = widget->property(roleProperty);
    return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client;
}

} // namespace HUI
