#pragma once

#include <QAccessible>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace HUI {

// What assistive technology learns about a painted component that is one element: its role,
// a name read when asked (so it follows the widget's state), a busy flag and, for progress, a
// value from 0 to 100.
struct AccessibleDescription
{
    QAccessible::Role role = QAccessible::Client;
    std::function<QString()> name {};
    bool busy = false;
    std::function<std::optional<double>()> value {};
    // What the value reads as ("33%"); the number itself when not given.
    std::function<QString()> valueText {};
    // The element hides the widget's children (a status made of parts reads as one).
    bool ignoresChildren = true;
};

// Describes widget to QAccessible for its lifetime. Call before anything queries the widget's
// accessible interface (in the constructor).
void describeAccessible(QWidget *widget, AccessibleDescription description);

// The widget has a description, which speaks for it over any role set on it.
bool isAccessiblyDescribed(const QObject *widget);

} // namespace HUI
