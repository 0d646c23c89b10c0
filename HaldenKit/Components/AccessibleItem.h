#pragma once

#include <QAccessible>

class QWidget;

namespace HUI {

// A widget that tells assistive technology its own role and states (a nav row is a Button
// that can be checked and expanded, a tab a PageTab, a tree row a TreeItem). Inherit it beside
// QWidget and call registerAccessibleItems() once in the constructor; name and description
// stay QWidget's accessibleName and accessibleDescription.
class AccessibleItem
{
public:
    virtual ~AccessibleItem() = default;
    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QAccessible::State accessibleState() const { return {}; }
};

// Installs the accessibility factory for AccessibleItem widgets (once per process).
void registerAccessibleItems();
// Tells assistive technology that widget's states changed.
void notifyAccessibleStateChanged(QWidget *widget, QAccessible::State changed);

} // namespace HUI
