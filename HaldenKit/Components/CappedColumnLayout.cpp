/*
 * Lays out a single item in a column that can be limited in width and is centred in the room it
 * gets. The size queries and setGeometry apply the same cap, so the height asked for belongs to
 * the width given.
 */
#include "HaldenKit/Components/CappedColumnLayout.h"

#include <QWidget>

#include <utility>

namespace HUI {

CappedColumnLayout::CappedColumnLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

CappedColumnLayout::~CappedColumnLayout()
{
    // The layout owns its item; takeAt clears the pointer, so an item handed out is not deleted
    // here.
    delete child;
}

void CappedColumnLayout::setCap(std::optional<int> cap)
{
    maxWidth = cap;
    invalidate();
}

void CappedColumnLayout::addItem(QLayoutItem *item)
{
    // There is one slot: adding a second item deletes the first.
    delete child;
    child = item;
}

QLayoutItem *CappedColumnLayout::takeAt(int index)
{
    if (index != 0 || !child) {
        return nullptr;
    }
    return std::exchange(child, nullptr);
}

int CappedColumnLayout::columnWidth(int room) const
{
    return maxWidth ? qMin(room, *maxWidth) : room;
}

int CappedColumnLayout::columnHeight(int width) const
{
    if (!child) {
        return 0;
    }
    return child->hasHeightForWidth() ? child->heightForWidth(width)
                                      : child->minimumSize().height();
}

QSize CappedColumnLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize inner = child ? child->sizeHint() : QSize();
    const int width = maxWidth ? qMin(inner.width(), *maxWidth) : inner.width();
    return QSize(width, inner.height()) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize CappedColumnLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    const QSize inner = child ? child->minimumSize() : QSize();
    return QSize(maxWidth ? qMin(inner.width(), *maxWidth) : inner.width(), inner.height())
        + QSize(m.left() + m.right(), m.top() + m.bottom());
}

bool CappedColumnLayout::hasHeightForWidth() const
{
    return child && child->hasHeightForWidth();
}

int CappedColumnLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // Margins come off before the cap applies: a width of 500 with no margins and a cap of 300
    // asks the child for its height at 300.
    return columnHeight(columnWidth(width - m.left() - m.right())) + m.top() + m.bottom();
}

void CappedColumnLayout::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    if (!child) {
        return;
    }
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int width = columnWidth(inner.width());
    // With 500 inside and a cap of 300, the child starts 100 from the left and takes the full
    // inner height.
    child->setGeometry(
        QRect(inner.left() + (inner.width() - width) / 2, inner.top(), width, inner.height()));
}

} // namespace HUI
