/*
 * Turns the size, enabled state, underline policy and hover into a font, a gap and one colour for
 * the label row. The setters store a value or swap a visual, then call refreshStyle, which
 * rebuilds the look from the stored fields and the theme. Separately, event keeps the widget's
 * mask in step with the rectangles the layout gives the parts.
 */
#include "HaldenKit/Components/LinkButton.h"

#include "HaldenKit/Components/Text.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>

namespace HUI {

LinkButtonMetrics linkButtonMetrics(const Theme &theme, ButtonSize size)
{
    const SizeTokens &s = theme.size();
    const TypographyTokens &t = theme.typography();
    switch (size) {
    case ButtonSize::small:
        return {s.control.small.gap, t.bodySmall()};
    case ButtonSize::medium:
        return {s.control.medium.gap, t.bodyMedium()};
    case ButtonSize::large:
        return {s.control.large.gap, t.bodyLarge()};
    }
    // Reached only by a value outside the enumerators, which gets the medium metrics.
    return {s.control.medium.gap, t.bodyMedium()};
}

LinkButtonStyle linkButtonStyle(
    const Theme &theme, bool enabled, LinkButtonUnderline underline, bool hovered)
{
    if (!enabled) {
        return {theme.fgColor.disabled, false};
    }
    // With onHover the line comes and goes with the pointer; with none both tests fail and it
    // stays off.
    const bool line = underline == LinkButtonUnderline::always
        || (underline == LinkButtonUnderline::onHover && hovered);
    return {theme.fgColor.link, line};
}

LinkButton::LinkButton(const QString &label, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent), AccessibleControl(this), parts(this, label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    refreshStyle();
}

LinkButton &LinkButton::size(ButtonSize size)
{
    sizeCase = size;
    refreshStyle();
    return *this;
}

LinkButton &LinkButton::underline(LinkButtonUnderline underline)
{
    policy = underline;
    refreshStyle();
    return *this;
}

LinkButton &LinkButton::leadingVisual(QWidget *visual)
{
    parts.setLeading(visual);
    refreshStyle();
    return *this;
}

LinkButton &LinkButton::trailingVisual(QWidget *visual)
{
    parts.setTrailing(visual);
    refreshStyle();
    return *this;
}

QString LinkButton::label() const
{
    return parts.label()->text();
}

LinkButtonStyle LinkButton::style() const
{
    return linkButtonStyle(theme(), isEnabled(), policy, isHovered());
}

void LinkButton::refreshStyle()
{
    const LinkButtonStyle colours = style();
    const LinkButtonMetrics metrics = linkButtonMetrics(theme(), sizeCase);
    // The visuals take the text colour, not an icon colour of their own.
    parts.style(uiFont(metrics.font.size, metrics.font.weight, metrics.font.design),
        metrics.spacing, colours.color, colours.color, colours.underline);
    // The font and gap may have changed the size hint, and with a Fixed policy the parent layout
    // has to read it again.
    updateGeometry();
    update();
}

bool LinkButton::event(QEvent *event)
{
    const bool handled = Pressable::event(event);
    // Either event can mean that the parts have moved. The base class has handled it by now, and
    // its result is returned unchanged.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) {
        updateHitArea();
    }
    return handled;
}

// A mask keeps the gaps out of hit-testing and hover: the pointer there reaches the parent.
void LinkButton::updateHitArea()
{
    // If a layout pass is still pending, the geometries read below would be the old ones.
    layout()->activate();
    QRegion drawn;
    for (QWidget *part :
        {parts.leading(), static_cast<QWidget *>(parts.label()), parts.trailing()}) {
        if (part) {
            drawn += part->geometry();
        }
    }
    // For example, a leading visual at x 0 to 15 and a gap of 4 put the label at x 20, so columns
    // 16 to 19 fall outside the mask.
    setMask(drawn);
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter, rect(), theme().size().borderRadius.small);
}

} // namespace HUI
