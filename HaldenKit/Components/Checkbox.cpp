#include "HaldenKit/Components/Checkbox.h"

#include "HaldenKit/Components/Surface.h"

#include "HaldenKit/Theme/BaseSize.h"

#include <QPainter>

namespace HUI {

namespace {

const QPointF checkmarkGrid[]
    = {{11.78, 0.22}, {4.52, 8.54}, {0.2, 5.29}, {1.26, 4.22}, {3.99, 6.95}, {10.72, 0.22}};

} // namespace

CheckboxColors checkboxColors(
    const Theme &theme, bool isEnabled, bool isChecked, bool isIndeterminate)
{
    const bool marked = isChecked || isIndeterminate;
    if (!isEnabled) {
        return {theme.bgColor.disabled, theme.borderColor.disabled,
            marked ? std::optional<Color>(theme.fgColor.disabled) : std::nullopt};
    }
    if (marked) {
        return {
            theme.bgColor.accent.emphasis, theme.bgColor.accent.emphasis, theme.fgColor.onEmphasis};
    }
    return {theme.bgColor.default_, theme.borderColor.emphasis, std::nullopt};
}

QPolygonF checkmarkShape(const QRectF &frame)
{
    QPolygonF polygon;
    for (const QPointF &point : checkmarkGrid) {
        polygon << QPointF(frame.left() + point.x() * frame.width() / 12,
            frame.top() + point.y() * frame.height() / 9);
    }
    return polygon;
}

bool checkboxValueAfterTap(bool isChecked, bool isIndeterminate)
{
    return isIndeterminate || !isChecked;
}

Checkbox::Checkbox(Binding<bool> isChecked, QWidget *parent)
    : Pressable([this] { tap(); }, parent), AccessibleControl(this), checked(std::move(isChecked))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    checked.observe(this, [this] {
        update();
        announceStateChange([] {
            QAccessible::State s;
            s.checked = true;
            return s;
        }());
    });
}

Checkbox &Checkbox::indeterminate(bool indeterminate)
{
    mixed = indeterminate;
    update();
    return *this;
}

Checkbox &Checkbox::validationStatus(std::optional<ValidationStatus> value)
{
    status = value;
    return *this;
}

void Checkbox::tap()
{
    if (!isEnabled()) {
        return;
    }
    checked.set(checkboxValueAfterTap(checked.get(), mixed));
}

CheckboxColors Checkbox::colors() const
{
    return checkboxColors(theme(), isEnabled(), checked.get(), mixed);
}

QRectF Checkbox::boxRect() const
{
    const double side = BaseSize::s16;
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QSize Checkbox::sizeHint() const
{
    const int side = int(BaseSize::s16);
    return {side, side};
}

QAccessible::State Checkbox::accessibleState() const
{
    QAccessible::State s;
    s.checkable = true;
    s.checked = !mixed && checked.get();
    s.checkStateMixed = mixed;
    return s;
}

void Checkbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto &size = theme().size();
    const CheckboxColors c = colors();
    const QRectF box = boxRect();
    Surface {c.background, c.border, size.borderWidth.thin, size.borderRadius.small}.paint(
        painter, box);
    if (c.mark) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(*c.mark));
        const QPointF centre = box.center();
        if (mixed) {
            const double w = BaseSize::s8, h = BaseSize::s2;
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawRect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
        } else {
            const double w = BaseSize::s12, h = BaseSize::s8;
            painter.drawPolygon(
                checkmarkShape(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h)));
        }
    }
    paintFocusRing(painter, box, size.borderRadius.small);
}

} // namespace HUI
