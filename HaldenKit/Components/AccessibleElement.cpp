#include "HaldenKit/Components/AccessibleElement.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace HUI {
namespace {

QHash<const QObject *, AccessibleDescription> &descriptions()
{
    static QHash<const QObject *, AccessibleDescription> instance;
    return instance;
}

class DescribedAccessible
    : public QAccessibleWidget
    , public QAccessibleValueInterface
{
public:
    explicit DescribedAccessible(QWidget *widget)
        : QAccessibleWidget(widget, descriptions().value(widget).role)
    {
    }

    const AccessibleDescription &description() const
    {
        static const AccessibleDescription none;
        auto it = descriptions().constFind(object());
        return it == descriptions().constEnd() ? none : *it;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && description().name) {
            return description().name();
        }
        if (kind == QAccessible::Value && description().valueText) {
            return description().valueText();
        }
        if (kind == QAccessible::Value && description().value) {
            const std::optional<double> value = description().value();
            return value ? QString::number(*value) : QString();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = description().busy;
        return state;
    }

    int childCount() const override
    {
        return description().ignoresChildren ? 0 : QAccessibleWidget::childCount();
    }

    QAccessibleInterface *child(int index) const override
    {
        return description().ignoresChildren ? nullptr : QAccessibleWidget::child(index);
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && description().value) {
            return static_cast<QAccessibleValueInterface *>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        const std::optional<double> value
            = description().value ? description().value() : std::nullopt;
        return value ? QVariant(*value) : QVariant();
    }
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 1.0; }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (object && object->isWidgetType() && descriptions().contains(object)) {
        return new DescribedAccessible(static_cast<QWidget *>(object));
    }
    return nullptr;
}

} // namespace

void describeAccessible(QWidget *widget, AccessibleDescription description)
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    if (!descriptions().contains(widget)) {
        QObject::connect(widget, &QObject::destroyed,
            [key = static_cast<const QObject *>(widget)] { descriptions().remove(key); });
    }
    descriptions().insert(widget, std::move(description));
}

bool isAccessiblyDescribed(const QObject *widget)
{
    return descriptions().contains(widget);
}

} // namespace HUI
