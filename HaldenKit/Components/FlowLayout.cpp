/*
 * Arranges items in lines that wrap at the available width. A single routine, arrange(), does the
 * walk for both measuring and placing, so the height reported for a width matches the lines that
 * setGeometry() produces. Empty items, such as hidden widgets, take neither room nor spacing.
 * Changes to the items or the spacing invalidate the layout so that cached sizes are asked for
 * again.
 */
#include "HaldenKit/Components/FlowLayout.h"

#include <QWidget>

#include <cmath>

namespace HUI {

namespace {

// Wrapping items (texts with several lines) are as tall as their width needs.
QSize itemSize(QLayoutItem *item)
{
    QSize hint = item->sizeHint();
    if (item->hasHeightForWidth()) {
        hint.setHeight(item->heightForWidth(hint.width()));
    }
    return hint;
}

} // namespace

FlowLayout::FlowLayout(double spacing, QWidget *parent) : QLayout(parent), gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and the QLayout base does not delete them. takeAt(0) returns null
    // once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::setItemSpacing(double spacing)
{
    gap = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items.append(item);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items.size()) {
        return nullptr;
    }
    QLayoutItem *item = items.takeAt(index);
    invalidate();
    return item;
}

int FlowLayout::heightForWidth(int width) const
{
    // The zero height does no harm, as arrange() reads only the position and width of the
    // rectangle.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything: the width the group would like.
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = itemSize(item);
        // The gap is added only after something has width: items 30 and 20 wide with a gap of 8
        // give 30 + 8 + 20 = 58.
        width += hint.width() + (width > 0 ? int(std::round(gap)) : 0);
        height = qMax(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : items) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &outer, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect rect = outer.marginsRemoved(margins);
    const int spacing = int(std::round(gap));
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = itemSize(item);
        // QRect::right() is x + width - 1, hence the + 1. In a width of 100 with spacing 8, after
        // a 40-wide item x is 48: a 52-wide item ends at 100 and fits, a 53-wide one wraps. The
        // first test keeps an overlong item from leaving an empty line above it.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + spacing;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + spacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + margins.top() + margins.bottom();
}

} // namespace HUI
