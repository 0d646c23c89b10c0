#include "HaldenKit/Components/Radio.h"

#include "HaldenKit/Components/RadioCircle.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QPainter>

namespace HUI {

RadioButtonBase::RadioButtonBase(QWidget *parent)
    : Pressable([this] { choose(); }, parent), AccessibleControl(this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RadioButtonBase::sizeHint() const
{
    return {int(BaseSize::s16), int(BaseSize::s16)};
}

QAccessible::State RadioButtonBase::accessibleState() const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = isSelected();
    return s;
}

void RadioButtonBase::selectionChanged()
{
    update();
    QAccessible::State changed;
    changed.checked = true;
    announceStateChange(changed);
}

void RadioButtonBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRadioCircle(painter, rect(),
        radioCircleStyle(theme(), RadioKind::standalone, isEnabled(), isSelected()));
    paintFocusRing(painter, QRectF(rect()), 0, true);
}

} // namespace HUI
