#include "HaldenKit/Components/Hidden.h"

#include "HaldenKit/Components/AccessibleElement.h"

#include <QEvent>
#include <QVBoxLayout>

namespace HUI {

Hidden::Hidden(bool when, std::function<QWidget *()> make, QWidget *parent)
    : QWidget(parent), factory(std::move(make)), column(new QVBoxLayout(this)), condition(when)
{
    column->setContentsMargins(0, 0, 0, 0);
    apply();
}

Hidden::Hidden(bool when, QWidget *content, QWidget *parent)
    : QWidget(parent), column(new QVBoxLayout(this)), current(content), condition(when)
{
    column->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy = content->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    content->setSizePolicy(policy);
    column->addWidget(content);
    apply();
}

Hidden &Hidden::when(bool hidden)
{
    condition = hidden;
    apply();
    return *this;
}

Hidden &Hidden::hideFromAccessibility(bool on)
{
    hideFromAT = on;
    apply();
    return *this;
}

void Hidden::changeEvent(QEvent *event)
{
    // Shown or hidden while it had no parent, the wrapper could not follow without becoming a
    // window of its own.
    if (event->type() == QEvent::ParentChange) {
        apply();
    }
    QWidget::changeEvent(event);
}

void Hidden::apply()
{
    describeAccessible(
        this, {.role = QAccessible::Grouping, .ignoresChildren = hideFromAT || condition});
    if (!factory) {
        current->setVisible(!condition);
        return;
    }
    if (condition && current) {
        delete current;
        current = nullptr;
    } else if (!condition && !current) {
        current = factory();
        column->addWidget(current);
    }
    if (parentWidget()) {
        setVisible(!condition);
    }
}

} // namespace HUI
