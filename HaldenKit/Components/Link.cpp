/*
 * Derives a text colour, a visual colour and an underline from the theme, two flags and hover, and
 * hands them to the label row. The setters store a flag or swap a visual and then call
 * refreshStyle, which recomputes the whole look rather than patching it. The row's child widgets
 * draw the content; paintEvent adds only the focus ring.
 */
#include "HaldenKit/Components/Link.h"

#include "HaldenKit/Components/Text.h"

#include <QPainter>

namespace HUI {

LinkStyle linkStyle(const Theme &theme, bool muted, bool isInline, bool hovered)
{
    const FgColorTokens &fg = theme.fgColor;
    if (muted) {
        // Hover turns only the text to accent; the visuals stay muted.
        return {hovered ? fg.accent : fg.muted, fg.muted, false};
    }
    return {fg.accent, fg.accent, isInline || hovered};
}

Link::Link(const QString &label, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent), AccessibleControl(this), parts(this, label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    refreshStyle();
}

Link &Link::muted(bool on)
{
    mutedForm = on;
    refreshStyle();
    return *this;
}

Link &Link::inline_(bool on)
{
    inlineForm = on;
    refreshStyle();
    return *this;
}

Link &Link::leadingVisual(QWidget *visual)
{
    parts.setLeading(visual);
    // A new visual has none of the link's font or colour until this refresh passes them on.
    refreshStyle();
    return *this;
}

Link &Link::trailingVisual(QWidget *visual)
{
    parts.setTrailing(visual);
    refreshStyle();
    return *this;
}

void Link::setLabel(const QString &label)
{
    parts.label()->setText(label);
    // The accessible name is held apart from the label's text, so both have to change together.
    setAccessibleName(label);
}

QString Link::label() const
{
    return parts.label()->text();
}

LinkStyle Link::style() const
{
    return linkStyle(theme(), mutedForm, inlineForm, isHovered());
}

void Link::refreshStyle()
{
    const LinkStyle colours = style();
    const TypographyToken body = theme().typography().bodyMedium();
    parts.style(uiFont(body.size, body.weight, body.design), theme().spacing().xxsmall,
        colours.text, colours.visual, colours.underline);
    update();
}

void Link::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter, rect(), theme().size().borderRadius.small);
}

} // namespace HUI
