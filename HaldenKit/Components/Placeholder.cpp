/*
 * Draws a rounded, bordered box of a given height and an optional width, and describes it to
 * accessibility as a busy graphic. The constructor settles the sizing; afterwards label() changes
 * the text, which painting and accessibleLabel() both read.
 */
#include "HaldenKit/Components/Placeholder.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Surface.h"

#include <QPainter>

#include <cmath>

namespace HUI {

Placeholder::Placeholder(std::optional<double> width, double height, QWidget *parent)
    : QWidget(parent), ThemeClient(this), fixedWidth(width), fixedHeight(height)
{
    // The corners outside the rounded border are not painted, so whatever lies behind has to show
    // through them.
    setAttribute(Qt::WA_TranslucentBackground);
    if (fixedWidth) {
        // Fractions round up: a height of 20.2 reserves 21 pixels.
        setFixedSize(int(std::ceil(*fixedWidth)), int(std::ceil(fixedHeight)));
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(fixedHeight)));
    }
    // The name goes in as a call, not a string, because text is still unset here and label() may
    // set it later.
    describeAccessible(this,
        {.role = QAccessible::Graphic, .name = [this] { return accessibleLabel(); }, .busy = true});
}

Placeholder &Placeholder::label(std::optional<QString> value)
{
    text = std::move(value);
    update();
    return *this;
}

Placeholder &Placeholder::id(const QString &identifier)
{
    placeholderId = identifier;
    return *this;
}

QString Placeholder::accessibleLabel() const
{
    // Only an unset label falls back to the default; an empty one is returned as it is.
    return text.value_or(QStringLiteral("Loading placeholder"));
}

QSize Placeholder::sizeHint() const
{
    return {int(std::ceil(fixedWidth.value_or(0))), int(std::ceil(fixedHeight))};
}

QSize Placeholder::minimumSizeHint() const
{
    return {fixedWidth ? sizeHint().width() : 0, sizeHint().height()};
}

void Placeholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &current = theme();
    Surface {current.bgColor.inset, current.borderColor.muted, current.size().borderWidth.thin,
        current.size().borderRadius.medium}
        .paint(painter, QRectF(rect()));
    if (text) {
        painter.setFont(current.typography().bodyMedium().font());
        painter.setPen(current.fgColor.muted.toQColor());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, *text);
    }
}

} // namespace HUI
