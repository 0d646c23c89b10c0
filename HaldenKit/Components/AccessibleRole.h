#pragma once

#include <QAccessible>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Roles, check states and values for HaldenKit's own widgets, which Qt would otherwise expose
// as plain clients. Read on every query, so a change shows at once. Kept as properties and
// answered by the same accessible interface as AccessibleControl (AccessibleControl.cpp).
namespace HUI {

void setAccessibleRole(QWidget *widget, QAccessible::Role role);
// From a Pressable's constructor: a Button unless it or its control says otherwise.
void setPressableAccessibleRole(QWidget *pressable);
// none: not checkable.
void setAccessibleChecked(QWidget *widget, std::optional<bool> checked);
// The value a combo box reports (its display text).
void setAccessibleValue(QWidget *widget, const QString &value);
// What a screen reader's press action runs on a painted control that is no Pressable (a click
// on it would run the same). An empty function takes it away again.
void setAccessiblePressAction(QWidget *widget, std::function<void()> press);
// The role set above; a Pressable without one is a Button, any other widget a Client.
QAccessible::Role accessibleRole(const QWidget *widget);

} // namespace HUI
