/*
 * Paints one menu row straight from the menu's item, theme, highlight and selection, taking just
 * the row number from the model index. paint() fills the background and then works inwards from
 * both edges: indicator and leading visual on the left, trailing visual on the right, and the
 * label in what remains. drawLabel() uses prepared text where the result matches Qt's own drawing
 * and falls back to Qt's calls elsewhere.
 */
#include "HaldenKit/Components/AutocompleteRowDelegate.h"

#include "HaldenKit/Components/AutocompleteMenu.h"
#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/PreparedText.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

// Draws a visual of the row (a symbol or an icon) at the left of box; returns its width.
double paintVisual(QPainter &painter, const QRectF &box, const QString &symbol, const QIcon &icon,
    double side, const Color &color)
{
    const QRectF square(box.left(), box.center().y() - side / 2, side, side);
    // An icon takes precedence over a symbol when an item has both.
    if (!icon.isNull()) {
        icon.paint(&painter, square.toAlignedRect());
        return side;
    }
    if (!symbol.isEmpty()) {
        painter.setFont(IconGlyphs::font(side));
        painter.setPen(QColor(color));
        painter.drawText(square, Qt::AlignCenter, IconGlyphs::glyph(symbol));
        return side;
    }
    // Zero tells paint() to leave no gap for a leading visual.
    return 0;
}

// Whether a text's laid-out width tells if eliding would keep it whole: no trailing space (the
// layout leaves it out of its width, eliding counts it) and nothing that breaks the line or
// lays out apart from the plain run (tabs, line breaks, length variants).
bool measurable(const QString &text)
{
    if (text.isEmpty() || text.back().isSpace()) {
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c == QChar(0x9c) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}

} // namespace

void AutocompleteRowDelegate::drawLabel(
    QPainter &painter, const QRectF &box, const QString &text, Qt::TextElideMode mode)
{
    constexpr int singleLine = Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine;
    // A box such as one 100.5 wide changes when rounded, and the comparison below then sends it to
    // Qt's own drawing.
    const QRect whole = box.toRect();
    // Right to left, off the pixel grid or with length variants: Qt's own calls.
    if (painter.layoutDirection() != Qt::LeftToRight || QRectF(whole) != box
        || text.contains(QChar(0x9c))) {
        painter.drawText(
            box, singleLine, painter.fontMetrics().elidedText(text, mode, int(box.width())));
        return;
    }
    // TextSingleLine only turns line feeds into spaces; PreparedText lays out the rest alike.
    constexpr int flags = Qt::AlignVCenter | Qt::AlignLeft;
    const QFont &font = painter.font();
    if (measurable(text)) {
        // The comparison is strict, so a text exactly as wide as the box goes on to elidedText(),
        // which decides whether it fits.
        const auto full = PreparedText::get(text, font, 0, flags);
        // Its width is at least the advances eliding compares with the box.
        if (full->boundingRect(whole).width() < whole.width()) {
            full->draw(painter, whole);
            return;
        }
    }
    QString shown = painter.fontMetrics().elidedText(text, mode, whole.width());
    // Done after eliding, to give the spaces that TextSingleLine would have drawn for line feeds.
    shown.replace(u'\n', u' ');
    PreparedText::get(shown, font, 0, flags)->draw(painter, whole);
}

AutocompleteRowDelegate::AutocompleteRowDelegate(const AutocompleteMenu *menu, QObject *parent)
    : QStyledItemDelegate(parent), menu(menu)
{
}

QSize AutocompleteRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The width hardly matters, as the list stretches its rows to the viewport. The height is
    // rounded up so that a fractional one does not clip the text, and it must be the same for
    // every index because the list uses uniform sizes.
    return {1, int(std::ceil(menu->rowHeight()))};
}

void AutocompleteRowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &t = menu->theme();
    const auto &spacing = t.spacing();
    const auto &size = t.size();
    const int row = index.row();
    const AutocompleteItem &item = menu->itemAtRow(row);
    const QRectF rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect,
        row == menu->highlightedIndex() ? QColor(t.bgColor.neutral.muted)
                                        : QColor(t.bgColor.default_));
    // left and right bound the space still free; each part drawn below moves one of them inwards
    // by its own size plus a gap.
    double left = rect.left() + spacing.medium;
    double right = rect.right() + 1 - spacing.medium;
    if (menu->showsIndicator()) {
        const double side = size.control.xsmall.size;
        const QRectF square(left, rect.center().y() - side / 2, side, side);
        const bool selected = menu->isSelected(item.id);
        const Color fill = selected ? t.bgColor.accent.emphasis : Color::clear();
        if (menu->selectionVariant() == AutocompleteSelectionVariant::single) {
            // The dot sits inside the ring: a side of 16 with an inset of 2 gives a dot 12 across.
            // When unselected it is painted clear and the ring alone shows.
            const QRectF dot = square.adjusted(
                spacing.xxsmall, spacing.xxsmall, -spacing.xxsmall, -spacing.xxsmall);
            Surface {fill, Color::clear(), 0, side / 2, true}.paint(*painter, dot);
            Surface {Color::clear(), t.borderColor.default_, size.borderWidth.thin, side / 2, true}
                .paint(*painter, square);
        } else {
            Surface {fill, t.borderColor.default_, size.borderWidth.thin, size.borderRadius.small}
                .paint(*painter, square);
            if (selected) {
                painter->setFont(IconGlyphs::font(t.typography().bodySmall().size));
                painter->setPen(QColor(t.fgColor.onEmphasis));
                painter->drawText(
                    square, Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("checkmark")));
            }
        }
        // With left at 12, a side of 16 and a gap of 8, the next part starts at 36.
        left += side + spacing.small;
    }
    const TypographyToken type = t.typography().bodyMedium();
    const double visualSide = type.size;
    if (const double w = paintVisual(*painter, QRectF(left, rect.top(), visualSide, rect.height()),
            item.leadingSymbol, item.leadingIcon, visualSide, t.fgColor.muted)) {
        left += w + spacing.small;
    }
    // Tested here as well as in paintVisual(), so an item with no trailing visual gives its label
    // the full width.
    if (!item.trailingSymbol.isEmpty() || !item.trailingIcon.isNull()) {
        paintVisual(*painter, QRectF(right - visualSide, rect.top(), visualSide, rect.height()),
            item.trailingSymbol, item.trailingIcon, visualSide, t.fgColor.muted);
        right -= visualSide + spacing.small;
    }
    const QFont font = uiFont(type.size, type.weight, type.design);
    painter->setFont(font);
    painter->setPen(QColor(t.fgColor.default_));
    // In a very narrow row the visuals can use up more than the width, and the label box must not
    // turn negative. Fractional spacing puts this box off the pixel grid, and drawLabel() then
    // takes its slower path.
    const QRectF textBox(left, rect.top(), qMax(0.0, right - left), rect.height());
    drawLabel(*painter, textBox, item.text,
        option.direction == Qt::RightToLeft ? Qt::ElideLeft : Qt::ElideRight);
    painter->restore();
}

} // namespace HUI
