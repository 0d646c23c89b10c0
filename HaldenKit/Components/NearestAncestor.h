#pragma once

#include <QWidget>

namespace HUI {

// The closest widget of type T above widget (not widget itself), or none: how a part finds the
// container whose settings it follows.
template<typename T>
T *nearestAncestor(const QWidget *widget)
{
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *found = qobject_cast<T *>(up)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace HUI
