/*
 * Measures, places and paints the button's parts without a QLayout. The icons and label are drawn
 * in paintEvent, while the key-binding hint is a real child widget. contentWidth feeds both
 * sizeHint and layoutParts, and layoutParts supplies the rectangles for painting as well as for
 * the hint, so the two stay aligned. Setters store their value and then call refreshStyle for the
 * look, relayout for the geometry, or both, in that order.
 */
#include "HaldenKit/Components/Button.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/KeybindingHint.h"
#include "HaldenKit/Components/PreparedText.h"
#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

// Symbol icons in a button keep the icon's own small size.
const double buttonIconSide = iconPoints(IconSize::small);

} // namespace

Button::Button(const QString &label, std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent), labelText(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    // In a constructor the virtual call resolves to Button's own version, which applies the shadow
    // for the initial state.
    refreshStyle();
}

// No relayout here: padding, gap, height and font depend on the size and not on the variant.
Button &Button::variant(ButtonVariant variant)
{
    variantCase = variant;
    refreshStyle();
    return *this;
}

Button &Button::size(ButtonSize size)
{
    sizeCase = size;
    // Comes before relayout because it passes the new size to the hint, whose size hint relayout
    // then measures.
    refreshStyle();
    relayout();
    return *this;
}

Button &Button::block(bool block)
{
    blockWidth = block;
    setSizePolicy(block ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    relayout();
    return *this;
}

Button &Button::alignContent(ButtonAlignContent alignContent)
{
    align = alignContent;
    relayout();
    return *this;
}

Button &Button::leadingVisual(const QString &symbolName)
{
    leadingIcon = symbolName;
    relayout();
    return *this;
}

Button &Button::trailingVisual(const QString &symbolName)
{
    trailingIcon = symbolName;
    relayout();
    return *this;
}

Button &Button::keybindingHint(const QString &keys)
{
    if (!hintWidget) {
        hintWidget = new KeybindingHint(keys, this);
        // Lets a press on the hint reach the button beneath it.
        hintWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        hintWidget->show();
    } else {
        hintWidget->setKeys(keys);
    }
    refreshStyle();
    relayout();
    return *this;
}

void Button::setLabel(const QString &label)
{
    labelText = label;
    setAccessibleName(label);
    relayout();
}

ButtonColors Button::colors() const
{
    return buttonColors(theme(), variantCase, state());
}

ButtonMetrics Button::metrics() const
{
    return buttonMetrics(theme(), sizeCase);
}

QFont Button::textFont() const
{
    const TypographyToken token = buttonTypography(theme(), sizeCase);
    return uiFont(token.size, token.weight, token.design);
}

// Sums the parts that are present and puts one gap between neighbours. The label is always a part,
// so the gap count cannot go below zero. Parts of 12, 41 and 30 with a gap of 4 give 83 + 8 = 91.
double Button::contentWidth() const
{
    const ButtonMetrics m = metrics();
    QList<double> parts;
    if (leadingIcon) {
        parts << buttonIconSide;
    }
    parts << std::ceil(PreparedText::line(labelText, textFont())->advance());
    if (trailingIcon) {
        parts << buttonIconSide;
    }
    if (hintWidget) {
        parts << hintWidget->sizeHint().width();
    }
    double width = 0;
    for (double part : parts) {
        width += part;
    }
    return width + m.spacing * (parts.size() - 1);
}

// Walks x from the leading padding through the parts in painting order. Parts that are absent keep
// a null rectangle.
Button::Layout Button::layoutParts() const
{
    const ButtonMetrics m = metrics();
    const double h = height();
    const double inner = width() - 2 * m.horizontalPadding;
    const double content = contentWidth();
    // Only a block button with something after its label is spread: the icon and label stay at the
    // leading edge and the rest moves to the trailing edge.
    const bool spread = blockWidth && (trailingIcon || hintWidget);
    double x = m.horizontalPadding;
    // A button that is not block is centred whatever alignContent says; a block button only when
    // it asks for it. At width 200 with padding 12, inner is 176, so content of 91 starts at 12 +
    // 42.5 = 54.5. Content wider than inner starts at the padding.
    if (!spread && inner > content && (!blockWidth || align == ButtonAlignContent::center)) {
        x += (inner - content) / 2;
    }
    auto centred
        = [h](double left, double w, double ht) { return QRectF(left, (h - ht) / 2, w, ht); };
    Layout layout;
    if (leadingIcon) {
        layout.leading = centred(x, buttonIconSide, buttonIconSide);
        x += buttonIconSide + m.spacing;
    }
    const QFontMetricsF fm(textFont());
    const double labelWidth = std::ceil(PreparedText::line(labelText, textFont())->advance());
    layout.label = centred(x, labelWidth, std::ceil(fm.height()));
    x += labelWidth + m.spacing;
    // With spread, the trailing parts sit at the trailing edge.
    double trailingWidth = 0;
    if (trailingIcon) {
        trailingWidth += buttonIconSide;
    }
    if (hintWidget) {
        // The gap between icon and hint counts only when both exist.
        trailingWidth += hintWidget->sizeHint().width() + (trailingIcon ? m.spacing : 0);
    }
    if (spread) {
        // At width 200 with padding 12, trailing parts of 46 start at 142. The maximum keeps them
        // behind the label when the button is too narrow for that.
        x = qMax(x, width() - m.horizontalPadding - trailingWidth);
    }
    if (trailingIcon) {
        layout.trailing = centred(x, buttonIconSide, buttonIconSide);
        x += buttonIconSide + m.spacing;
    }
    if (hintWidget) {
        const QSize hint = hintWidget->sizeHint();
        layout.hint = centred(x, hint.width(), hint.height());
    }
    return layout;
}

QRectF Button::labelRect() const
{
    return layoutParts().label;
}

QRectF Button::leadingIconRect() const
{
    return leadingIcon ? layoutParts().leading : QRectF();
}

QRectF Button::trailingIconRect() const
{
    return trailingIcon ? layoutParts().trailing : QRectF();
}

QSize Button::sizeHint() const
{
    const ButtonMetrics m = metrics();
    return {
        int(std::ceil(contentWidth() + 2 * m.horizontalPadding)), int(std::ceil(m.controlHeight))};
}

// Equal to the hint, so layouts are told not to shrink the button below its content.
QSize Button::minimumSizeHint() const
{
    return sizeHint();
}

// Reports the new size hint to the parent layout and places the hint for the present size. If the
// layout then resizes the button, resizeEvent comes back here and places it again.
void Button::relayout()
{
    updateGeometry();
    if (hintWidget) {
        // Centring can give fractional edges; the aligned rectangle is the smallest whole-pixel
        // one that contains them, so the hint is not made smaller.
        hintWidget->setGeometry(layoutParts().hint.toAlignedRect());
    }
    update();
}

void Button::resizeEvent(QResizeEvent *)
{
    relayout();
}

// Passes size and variant on to the hint, which is a separate widget and does not see the button's
// own fields. The shadow is applied here because it depends on the state, while the other colours
// are looked up again in paintEvent.
void Button::refreshStyle()
{
    const ButtonColors c = colors();
    if (hintWidget) {
        hintWidget->size(
            sizeCase == ButtonSize::small ? KeybindingHintSize::small : KeybindingHintSize::normal);
        switch (variantCase) {
        case ButtonVariant::default_:
            hintWidget->variant(KeybindingHintVariant::normal);
            break;
        case ButtonVariant::primary:
            hintWidget->variant(KeybindingHintVariant::onPrimary);
            break;
        case ButtonVariant::invisible:
            hintWidget->variant(KeybindingHintVariant::onInvisible);
            break;
        case ButtonVariant::danger:
            hintWidget->variant(KeybindingHintVariant::onEmphasis);
            break;
        }
    }
    applyShadow(this, c.shadow);
    update();
}

void Button::paintEvent(QPaintEvent *)
{
    const ButtonColors c = colors();
    QPainter painter(this);
    Surface {
        c.background, c.border, theme().size().borderWidth.thin, theme().size().borderRadius.medium}
        .paint(painter, rect());
    const Layout parts = layoutParts();
    const QColor foreground = c.foreground.toQColor();
    if (leadingIcon) {
        paintSymbol(painter, parts.leading, *leadingIcon, buttonIconSide, foreground);
    }
    painter.setFont(textFont());
    painter.setPen(foreground);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF fm(textFont());
    // Text is placed by its baseline, which lies one ascent below the top of the label rectangle.
    PreparedText::line(labelText, textFont())
        ->drawLine(painter, QPointF(parts.label.left(), parts.label.top() + fm.ascent()));
    if (trailingIcon) {
        paintSymbol(painter, parts.trailing, *trailingIcon, buttonIconSide, foreground);
    }
    // Drawn last, so the surface and content cannot cover it.
    paintFocusRing(painter, rect(), theme().size().borderRadius.medium);
}

} // namespace HUI
