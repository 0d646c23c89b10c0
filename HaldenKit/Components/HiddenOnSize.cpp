#include "HaldenKit/Components/HiddenOnSize.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QVariant>

namespace HUI {

namespace {

const char *propertyFor(Qt::Orientation axis)
{
    return axis == Qt::Horizontal ? "huiHorizontalSizeClass" : "huiVerticalSizeClass";
}

} // namespace

void setSizeClass(QWidget *scope, Qt::Orientation axis, std::optional<SizeClass> sizeClass)
{
    scope->setProperty(propertyFor(axis),
        sizeClass ? QVariant(int(*sizeClass) + 1) : QVariant(QStringLiteral("absent")));
    for (HiddenOnSize *wrapper : scope->findChildren<HiddenOnSize *>()) {
        wrapper->refresh();
    }
}

std::optional<SizeClass> sizeClassFor(const QWidget *widget, Qt::Orientation axis)
{
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        const QVariant value = up->property(propertyFor(axis));
        if (!value.isValid()) {
            continue;
        }
        // An explicit "absent" ends the search like a value would.
        if (value.metaType().id() != QMetaType::Int) {
            return std::nullopt;
        }
        return SizeClass(value.toInt() - 1);
    }
    return std::nullopt;
}

HiddenOnSize::HiddenOnSize(
    HideWhen hideWhen, QWidget *content, Qt::Orientation axis, QWidget *parent)
    : QWidget(parent), child(content), rule(hideWhen), sizeAxis(axis)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    refresh();
}

void HiddenOnSize::refresh()
{
    const bool compact = sizeClassFor(this, sizeAxis) == SizeClass::compact;
    const bool hidden = rule == HideWhen::compact ? compact : !compact;
    if (parentWidget()) {
        setVisible(!hidden);
    } else if (hidden) {
        hide();
    }
}

void HiddenOnSize::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace HUI
