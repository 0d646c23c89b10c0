/*
 * Measures, lays out, colours and paints one action-list row from plain values, with no widget
 * involved. Painting resolves the colours, splits the rectangle into parts, then draws from the
 * background upwards. The height, width and layout functions share the same metrics and fonts and
 * must agree: a part that takes room in layoutActionListRow needs the same room in
 * actionListRowWidth or actionListRowHeight, or text gets cut at the size hint.
 */
#include "HaldenKit/Components/ActionListRow.h"

#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/Surface.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

// The token is taken by value, so a weight override stays local to this font.
QFont fontOf(TypographyToken token, std::optional<FontWeight> weight = std::nullopt)
{
    if (weight) {
        token.weight = *weight;
    }
    return token.font();
}

bool hasInlineDescription(const ActionListRowItem &item)
{
    return item.description && item.descriptionVariant == ActionListDescriptionVariant::inline_;
}

bool hasBlockDescription(const ActionListRowItem &item)
{
    return item.description && item.descriptionVariant == ActionListDescriptionVariant::block;
}

// The first source present wins: the paint function, then the symbol, then the text. A visual with
// none of them draws nothing but still keeps its square in the layout.
void paintVisual(QPainter &painter, const ActionListVisual &visual, const QRectF &square,
    const QFont &textFont, const Color &color)
{
    if (visual.paint) {
        // A caller's paint function may change pen, font or transform; saving keeps that from
        // reaching the rest of the row.
        painter.save();
        visual.paint(painter, square, color);
        painter.restore();
        return;
    }
    painter.setPen(color.toQColor());
    if (!visual.symbol.isEmpty()) {
        // Icons are 2 px larger than the text, so 14 px text gives a 16 px glyph. pixelSize() is
        // -1 for a font sized in points, and 16 is used then.
        painter.setFont(IconGlyphs::font(textFont.pixelSize() > 0 ? textFont.pixelSize() + 2 : 16));
        painter.drawText(square, Qt::AlignCenter, IconGlyphs::glyph(visual.symbol));
    } else if (!visual.text.isEmpty()) {
        painter.setFont(textFont);
        painter.drawText(square, Qt::AlignCenter, visual.text);
    }
}

} // namespace

ActionListRowMetrics actionListRowMetrics(const Theme &theme, ActionListItemSize size)
{
    const auto &control = theme.size().control;
    const auto &type = theme.typography();
    switch (size) {
    case ActionListItemSize::small:
        return {
            control.small.size, control.small.paddingBlock, control.small.gap, type.bodySmall()};
    case ActionListItemSize::large:
        return {
            control.large.size, control.large.paddingBlock, control.large.gap, type.bodyLarge()};
    case ActionListItemSize::medium:
        // Medium leaves the switch and shares the final return, so every path yields metrics.
        break;
    }
    return {
        control.medium.size, control.medium.paddingBlock, control.medium.gap, type.bodyMedium()};
}

ActionListRowColors actionListRowColors(
    const Theme &theme, const ActionListRowItem &item, ActionListRowState state)
{
    ActionListRowColors c {theme.fgColor.default_, theme.fgColor.muted, theme.fgColor.muted,
        Color::clear(), Color::clear()};
    // Disabled wins over danger and greys all three parts; danger recolours the label and visual
    // but leaves the description muted.
    if (item.disabled) {
        c.label = c.visual = c.description = theme.fgColor.disabled;
    } else if (item.variant == ActionListItemVariant::danger) {
        c.label = c.visual = theme.fgColor.danger;
    }
    if (item.disabled) {
        c.styleBackground = Color::clear();
    } else if (state.pressed || item.active) {
        c.styleBackground = theme.bgColor.neutral.muted;
    } else if (state.hovered) {
        c.styleBackground = theme.bgColor.muted;
    }
    // Tested apart from the disabled state, so a disabled active row keeps this layer although its
    // pressable layer is clear.
    if (item.active) {
        c.rowBackground = theme.bgColor.neutral.muted;
    }
    return c;
}

QFont actionListLabelFont(const Theme &theme, const ActionListRowItem &item)
{
    const ActionListRowMetrics m = actionListRowMetrics(theme, item.size);
    // A label on its own is semibold; beside or above a description it falls back to the token's
    // weight. Measuring and painting both go through this function, so their widths match.
    return item.description ? fontOf(m.textFont) : fontOf(m.textFont, FontWeight::semibold);
}

QFont actionListDescriptionFont(const Theme &theme)
{
    return fontOf(theme.typography().bodySmall());
}

double actionListRowHeight(const Theme &theme, const ActionListRowItem &item)
{
    const ActionListRowMetrics m = actionListRowMetrics(theme, item.size);
    double column = QFontMetricsF(actionListLabelFont(theme, item)).height();
    if (hasBlockDescription(item)) {
        column
            += theme.spacing().xxsmall + QFontMetricsF(actionListDescriptionFont(theme)).height();
    }
    // The control height is a floor: with a 32 px control, 6 px padding and a 16 px line, 28
    // becomes 32. A block description can push the row beyond it.
    return std::max(m.controlHeight, std::ceil(column + 2 * m.paddingBlock));
}

// Works inwards from both edges: each part present moves left or right past itself, and the label
// takes what remains. The order of the blocks is therefore the visual order, and moving one shifts
// the parts after it.
ActionListRowLayout layoutActionListRow(const Theme &theme, const ActionListRowItem &item,
    const ActionListEnvironment &env, const QRectF &rect)
{
    const ActionListRowMetrics m = actionListRowMetrics(theme, item.size);
    const double hp = m.itemHorizontalPadding;
    const double ch = m.controlHeight;
    const double cy = rect.center().y();
    const double indicatorSide = theme.spacing().medium;
    const bool inset = env.variant == ActionListVariant::inset;
    ActionListRowLayout layout;
    double left = rect.left() + (inset ? theme.spacing().small : 0);
    double right = rect.right() - (inset ? theme.spacing().small : 0);

    if (env.selectionVariant) {
        // The padded shape (leading padding + 16) centred in a control-height column.
        const double x = left + (ch - (indicatorSide + hp)) / 2 + hp;
        layout.indicator = QRectF(x, cy - indicatorSide / 2, indicatorSide, indicatorSide);
        left += ch;
    }
    if (item.leadingVisual) {
        layout.leading = QRectF(left, cy - ch / 2, ch, ch);
        left += ch;
    }
    if (item.trailingVisual) {
        // The padding sits between the square and the row's edge, not between the square and the
        // label.
        right -= hp;
        layout.trailing = QRectF(right - ch, cy - ch / 2, ch, ch);
        right -= ch;
    }
    if (hasInlineDescription(item)) {
        right -= hp;
        const double w
            = QFontMetricsF(actionListDescriptionFont(theme)).horizontalAdvance(*item.description);
        // Leaves out the label's padding on both sides, so the halving below shares only room that
        // text can use.
        const double available = std::max(0.0, right - (left + 2 * hp));
        // A long description never takes more than half the room from the label.
        const double width = std::min(std::ceil(w), available / 2);
        layout.description = QRectF(right - width, rect.top(), width, rect.height());
        right -= width;
    }
    // The width is clamped because a narrow row can use up all its room before the label gets any.
    const QRectF column(left + hp, rect.top() + m.paddingBlock,
        std::max(0.0, right - hp - (left + hp)), rect.height() - 2 * m.paddingBlock);
    if (hasBlockDescription(item)) {
        const double labelHeight = QFontMetricsF(actionListLabelFont(theme, item)).height();
        const double descHeight = QFontMetricsF(actionListDescriptionFont(theme)).height();
        const double total = labelHeight + theme.spacing().xxsmall + descHeight;
        // Centres label, gap and description as one block: heights 20, 4 and 16 around a centre of
        // 30 put the label at 10 and the description at 34.
        const double top = column.center().y() - total / 2;
        layout.label = QRectF(column.left(), top, column.width(), labelHeight);
        layout.description = QRectF(
            column.left(), top + labelHeight + theme.spacing().xxsmall, column.width(), descHeight);
    } else {
        layout.label = column;
    }
    if (env.showDividers) {
        // Measured from the row's own edge: the inset spacer and the indicator do not move it.
        const double start = rect.left() + hp + (item.leadingVisual ? ch : 0);
        // Runs along the top edge to the row's right edge; with padding 8 and a 32 px leading
        // square it starts 40 px in.
        layout.divider
            = QRectF(start, rect.top(), rect.right() - start, theme.size().borderWidth.thin);
    }
    return layout;
}

// Adds up the room layoutActionListRow takes, part by part. A block description is left out, since
// it is elided to the label's column instead of widening the row.
double actionListRowWidth(
    const Theme &theme, const ActionListRowItem &item, const ActionListEnvironment &env)
{
    const ActionListRowMetrics m = actionListRowMetrics(theme, item.size);
    double w = 2 * m.itemHorizontalPadding
        + QFontMetricsF(actionListLabelFont(theme, item)).horizontalAdvance(item.label);
    if (env.variant == ActionListVariant::inset) {
        w += 2 * theme.spacing().small;
    }
    if (env.selectionVariant) {
        w += m.controlHeight;
    }
    if (item.leadingVisual) {
        w += m.controlHeight;
    }
    if (item.trailingVisual) {
        w += m.controlHeight + m.itemHorizontalPadding;
    }
    if (hasInlineDescription(item)) {
        // The full text is counted although the layout may cap it: for a 40 px label and a 100 px
        // description, the 140 px are split 70 and 70, so the label still fits.
        w += m.itemHorizontalPadding
            + QFontMetricsF(actionListDescriptionFont(theme)).horizontalAdvance(*item.description);
    }
    // Rounded up because losing a fraction of a pixel would be enough to elide the label.
    return std::ceil(w);
}

void paintActionListRow(QPainter &painter, const Theme &theme, const ActionListRowItem &item,
    const ActionListEnvironment &env, ActionListRowState state, const QRectF &rect)
{
    const ActionListRowColors colors = actionListRowColors(theme, item, state);
    const ActionListRowLayout layout = layoutActionListRow(theme, item, env, rect);
    const ActionListRowMetrics m = actionListRowMetrics(theme, item.size);
    painter.save();
    if (!colors.styleBackground.isClear()) {
        painter.fillRect(rect, colors.styleBackground.toQColor());
    }
    // A second fill over the first, so an active row's two layers add up where the colour is
    // translucent.
    if (!colors.rowBackground.isClear()) {
        painter.fillRect(rect, colors.rowBackground.toQColor());
    }
    if (layout.indicator) {
        const QRectF box = *layout.indicator;
        const bool selected = item.selected.value_or(false);
        const double border = theme.size().borderWidth.thin;
        // The indicator is laid out only when the environment has a selection variant, which this
        // dereference relies on.
        if (*env.selectionVariant == ActionListSelectionVariant::single) {
            Surface {Color::clear(), theme.borderColor.default_, border, 0, true}.paint(
                painter, box);
            if (selected) {
                // Centres the dot in the ring: an 8 px dot in a 16 px box leaves 4 px on each
                // side.
                const QRectF dot(box.center().x() - selectionDotSize / 2,
                    box.center().y() - selectionDotSize / 2, selectionDotSize, selectionDotSize);
                Surface {theme.bgColor.accent.emphasis, Color::clear(), 0, 0, true}.paint(
                    painter, dot);
            }
        } else {
            const double radius = theme.size().borderRadius.small;
            // The box keeps its border in both states; selection adds the accent fill and the
            // checkmark.
            Surface {selected ? theme.bgColor.accent.emphasis : Color::clear(),
                theme.borderColor.default_, border, radius}
                .paint(painter, box);
            if (selected) {
                painter.setPen(theme.fgColor.onEmphasis.toQColor());
                painter.setFont(IconGlyphs::font(theme.typography().bodySmall().size));
                painter.drawText(
                    box, Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("checkmark")));
            }
        }
    }
    const QFont textFont = fontOf(m.textFont);
    if (layout.leading) {
        // The layout sets this rectangle only for a row that has the visual, so the two optionals
        // go together.
        paintVisual(painter, *item.leadingVisual, *layout.leading, textFont, colors.visual);
    }
    if (layout.trailing) {
        paintVisual(painter, *item.trailingVisual, *layout.trailing, textFont, colors.visual);
    }
    const QFont labelFont = actionListLabelFont(theme, item);
    painter.setFont(labelFont);
    painter.setPen(colors.label.toQColor());
    // Elided with the same font it is drawn in; measuring with another would cut too early or
    // overflow.
    const QString label
        = QFontMetricsF(labelFont).elidedText(item.label, Qt::ElideRight, layout.label.width());
    painter.drawText(layout.label, Qt::AlignLeft | Qt::AlignVCenter, label);
    if (layout.description) {
        const QFont font = actionListDescriptionFont(theme);
        painter.setFont(font);
        painter.setPen(colors.description.toQColor());
        painter.drawText(*layout.description, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(
                *item.description, Qt::ElideRight, layout.description->width()));
    }
    if (layout.divider) {
        // Painted last so neither background layer hides it.
        painter.fillRect(*layout.divider, theme.borderColor.muted.toQColor());
    }
    painter.restore();
}

} // namespace HUI
