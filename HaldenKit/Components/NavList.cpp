#include "HaldenKit/Components/NavList.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/NearestAncestor.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace HUI {

NavList::NavList(QWidget *parent) : ThemedWidget(parent), column(new QVBoxLayout(this))
{
    const int pad = int(theme().spacing().xsmall);
    column->setContentsMargins(0, pad, 0, pad);
    column->setSpacing(0);
    column->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The list is the one Tab stop, at its own place in the focus chain whenever its rows were
    // made; it hands the focus on to a row at once.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::List);
}

NavList &NavList::addItem(QWidget *item)
{
    // The column's last item is its stretch.
    column->insertWidget(column->count() - 1, item);
    return *this;
}

NavList &NavList::selectsOnFocus(bool on)
{
    followFocus = on;
    return *this;
}

namespace {

bool changesRows(QEvent::Type type)
{
    return type == QEvent::ChildAdded || type == QEvent::ChildRemoved
        || type == QEvent::ShowToParent || type == QEvent::HideToParent;
}

// Collects the rows under widget top to bottom. The list watches every container it passes,
// hidden ones too, so rows added, removed, shown or hidden in them drop the kept rows; rows
// report their own showing and hiding. Returns false where rows sit in some other arrangement:
// their order follows the layout, which no event reports, so those rows are never kept.
bool collectRows(NavList *list, QWidget *widget, QList<NavListItem *> &rows)
{
    auto *row = qobject_cast<NavListItem *>(widget);
    if (!row) {
        widget->installEventFilter(list);
    }
    // Hidden at any level down from the list is what isVisibleTo(list) would say.
    if (widget->isHidden()) {
        return true;
    }
    if (row) {
        rows << row;
        // An unfolded sub-navigation's rows come right after their row.
        if (QWidget *sub = row->subNavContent()) {
            return collectRows(list, sub, rows);
        }
        return true;
    }
    // A column stacks its items top to bottom in layout order: walking it needs no mapping or
    // sorting.
    if (auto *box = qobject_cast<QBoxLayout *>(widget->layout());
        box && box->direction() == QBoxLayout::TopToBottom) {
        bool keep = true;
        for (int i = 0; i < box->count(); ++i) {
            if (QWidget *w = box->itemAt(i)->widget()) {
                keep = collectRows(list, w, rows) && keep;
            }
        }
        return keep;
    }
    // Rows arranged some other way go by their place in the list.
    const QList<NavListItem *> inside = widget->findChildren<NavListItem *>();
    std::vector<std::pair<int, NavListItem *>> placed;
    for (NavListItem *found : inside) {
        if (found->isVisibleTo(list)) {
            placed.emplace_back(found->mapTo(list, QPoint()).y(), found);
        }
    }
    std::stable_sort(placed.begin(), placed.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[y, found] : placed) {
        rows << found;
    }
    return inside.isEmpty();
}

} // namespace

void NavList::refreshRows() const
{
    if (rowsKnown) {
        return;
    }
    rows.clear();
    rowIndex.clear();
    bool keep = true;
    auto *self = const_cast<NavList *>(this);
    for (int i = 0; i < column->count(); ++i) {
        if (QWidget *w = column->itemAt(i)->widget()) {
            keep = collectRows(self, w, rows) && keep;
        }
    }
    rowIndex.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        rowIndex.insert(rows[i], i);
    }
    rowsKnown = keep;
}

QList<NavListItem *> NavList::visibleRows() const
{
    refreshRows();
    return rows;
}

bool NavList::event(QEvent *event)
{
    if (changesRows(event->type())) {
        rowsChanged();
    }
    return ThemedWidget::event(event);
}

bool NavList::eventFilter(QObject *watched, QEvent *event)
{
    if (changesRows(event->type())) {
        rowsChanged();
    }
    return ThemedWidget::eventFilter(watched, event);
}

bool NavList::moveFocus(NavListItem *from, int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End) {
        return false;
    }
    refreshRows();
    if (rows.isEmpty()) {
        return true;
    }
    const int at = rowIndex.value(from, -1);
    int next = at;
    if (key == Qt::Key_Up) {
        next = qMax(0, at - 1);
    } else if (key == Qt::Key_Down) {
        next = qMin(int(rows.size()) - 1, at + 1);
    } else if (key == Qt::Key_Home) {
        next = 0;
    } else {
        next = int(rows.size()) - 1;
    }
    if (next < 0 || next == at) {
        return true;
    }
    // The action below may change the rows; keep the target, not the list.
    NavListItem *target = rows[next];
    target->setFocus(Qt::OtherFocusReason);
    // A long list in a scrolling sidebar keeps the focused row in view, with the list's own
    // padding at its ends.
    if (auto *area = nearestAncestor<QScrollArea>(this); area && area->widget()) {
        // The row, not the sub-navigation unfolded under it.
        const QRect row = target->rowRect();
        const QPoint middle = target->mapTo(area->widget(), row.center());
        area->ensureVisible(
            middle.x(), middle.y(), 0, row.height() / 2 + int(theme().spacing().xsmall));
    }
    if (followFocus) {
        target->tap();
    }
    return true;
}

NavListItem *NavList::entryRow() const
{
    refreshRows();
    for (NavListItem *row : rows) {
        if (row->itemState() != NavListItemState::default_) {
            return row;
        }
    }
    return rows.isEmpty() ? nullptr : rows.first();
}

void NavList::focusInEvent(QFocusEvent *event)
{
    ThemedWidget::focusInEvent(event);
    if (NavListItem *row = entryRow()) {
        row->setFocus(event->reason());
    }
}

bool NavList::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != this && !isAncestorOf(focus))) {
        return ThemedWidget::focusNextPrevChild(next);
    }
    // Out of the list: the next Tab stop past it, whatever order its rows were made in.
    for (QWidget *w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (!isAncestorOf(w) && w->window() == window() && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

NavListGroup::NavListGroup(std::optional<QString> title, QWidget *parent)
    : QWidget(parent), column(new QVBoxLayout(this))
{
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Divider);
    if (title) {
        headingText = new NavListGroupHeading(*title);
        auto *box = new QWidget;
        auto *boxLayout = new QVBoxLayout(box);
        const SpacingTokens &spacing = themeFor(this).spacing();
        boxLayout->setContentsMargins(
            int(spacing.small), int(spacing.medium), int(spacing.small), int(spacing.xsmall));
        boxLayout->addWidget(headingText);
        column->addWidget(box);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

NavListGroup &NavListGroup::addItem(QWidget *item)
{
    column->addWidget(item);
    return *this;
}

NavListSubNav::NavListSubNav(int depth, QWidget *parent)
    : QWidget(parent), column(new QVBoxLayout(this)), level(depth)
{
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

NavListSubNav &NavListSubNav::addItem(QWidget *item)
{
    column->addWidget(item);
    return *this;
}

NavListDivider::NavListDivider(QWidget *parent) : ThemedWidget(parent)
{
    auto *box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->addWidget(new Divider);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    themeChanged();
}

void NavListDivider::themeChanged()
{
    const int pad = int(theme().spacing().xsmall);
    layout()->setContentsMargins(0, pad, 0, pad);
}

NavListGroupHeading::NavListGroupHeading(const QString &text, QWidget *parent)
    : Text(text, parent), AccessibleControl(this)
{
    restyle();
}

void NavListGroupHeading::themeChanged()
{
    restyle();
    Text::themeChanged();
}

void NavListGroupHeading::restyle()
{
    const TypographyToken small = theme().typography().bodySmall();
    font(uiFont(small.size, FontWeight::semibold, small.design));
    foregroundColor(theme().fgColor.muted);
    setInherited({std::nullopt, std::nullopt, std::nullopt, std::nullopt, true});
}

} // namespace HUI
