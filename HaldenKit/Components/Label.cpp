/*
 * Draws a short text centred in a capsule that is sized to fit it. The mouse handlers keep two
 * flags, hovered and pressed, which state() folds into one value for colors(); colorsFor then
 * chooses by variant alone. Text and size feed sizeHint, so their setters ask for a new layout,
 * while the variant and the mouse flags only need a repaint.
 */
#include "HaldenKit/Components/Label.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace HUI {

Label::Label(const QString &text, QWidget *parent)
    : QWidget(parent), ThemeClient(this), labelText(text)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Label &Label::variant(LabelVariant variant)
{
    variantCase = variant;
    update();
    return *this;
}

Label &Label::size(LabelSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

void Label::setText(const QString &text)
{
    labelText = text;
    updateGeometry();
    update();
}

// The two flags are independent: with the button held and the pointer moved away, the label still
// counts as pressed.
LabelState Label::state() const
{
    if (pressed) {
        return LabelState::pressed;
    }
    return hovered ? LabelState::hovered : LabelState::rest;
}

// The first three variants have a clear fill and differ in text and outline; the others take a
// muted fill and outline of their own role.
Label::Colors Label::colorsFor(const Theme &theme, LabelVariant variant, LabelState)
{
    const FgColorTokens &fg = theme.fgColor;
    const BgColorTokens &bg = theme.bgColor;
    const BorderColorTokens &border = theme.borderColor;
    switch (variant) {
    case LabelVariant::default_:
        return {fg.default_, Color::clear(), border.default_};
    case LabelVariant::primary:
        return {fg.default_, Color::clear(), fg.default_};
    case LabelVariant::secondary:
        return {fg.muted, Color::clear(), border.muted};
    case LabelVariant::accent:
        return {fg.accent, bg.accent.muted, border.accent.muted};
    case LabelVariant::success:
        return {fg.success, bg.success.muted, border.success.muted};
    case LabelVariant::attention:
        return {fg.attention, bg.attention.muted, border.attention.muted};
    case LabelVariant::severe:
        return {fg.severe, bg.severe.muted, border.severe.muted};
    case LabelVariant::danger:
        return {fg.danger, bg.danger.muted, border.danger.muted};
    }
    return {fg.default_, Color::clear(), border.default_};
}

// The size setting plays no part here: small and large share one font and differ only in height
// and side padding.
QFont Label::textFont() const
{
    return uiFont(theme().typography().bodySmall().size, FontWeight::medium);
}

double Label::labelHeight() const
{
    return sizeCase == LabelSize::small ? BaseSize::s20 : BaseSize::s24;
}

double Label::horizontalPadding() const
{
    return sizeCase == LabelSize::small ? BaseSize::s6 : BaseSize::s8;
}

QSize Label::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // Rounds up after adding the padding, so the text is not cut: 30.2 wide with 6 on each side is
    // 42.2, giving 43.
    return {int(std::ceil(metrics.horizontalAdvance(labelText) + 2 * horizontalPadding())),
        int(std::ceil(labelHeight()))};
}

void Label::paintEvent(QPaintEvent *)
{
    const Colors c = colors();
    QPainter painter(this);
    Surface {
        c.background, c.border, theme().size().borderWidth.thin, theme().size().borderRadius.full}
        .paint(painter, rect());
    painter.setFont(textFont());
    painter.setPen(c.foreground.toQColor());
    painter.drawText(rect(), Qt::AlignCenter, labelText);
}

void Label::enterEvent(QEnterEvent *event)
{
    hovered = true;
    update();
    QWidget::enterEvent(event);
}

void Label::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// The base handler ignores the event, so the press also travels on to the parent widget.
void Label::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed = true;
        update();
    }
    QWidget::mousePressEvent(event);
}

// Qt sends the release to the widget that got the press even when the pointer has left it, so the
// flag does not stay set after a drag.
void Label::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressed = false;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace HUI
