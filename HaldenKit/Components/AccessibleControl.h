#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace HUI {

// A painted control that tells assistive technology its own role, states and value (the
// checked box, the selected radio, the switch's "On"). The widget inherits this next to QWidget;
// its accessible interface asks these functions each time AT-SPI asks.
class AccessibleControl
{
public:
    explicit AccessibleControl(QWidget *self);
    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QAccessible::State accessibleState() const { return {}; }
    virtual QString accessibleValue() const { return {}; }
    // The name when the widget has none of its own: a control whose name is its label answers
    // here instead of setAccessibleName, which builds an interface per widget while AT-SPI
    // listens.
    virtual QString accessibleLabel() const { return {}; }

protected:
    // Tells assistive technology that the states in changed are different now.
    void announceStateChange(QAccessible::State changed) const;
    // The same for the selected state of a tab or a selectable link.
    void announceSelectionChange() const;

private:
    QWidget *self;
};

// Names (and describes) a control for assistive technology, also where it forwards its focus
// to an inner editor that is what AT-SPI reads.
void setControlAccessibleName(QWidget *control, const QString &name);
void setControlAccessibleDescription(QWidget *control, const QString &description);

} // namespace HUI
