#include "HaldenKit/Components/NavList.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/NearestAncestor.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace HUI {

// The list's own column. A row the list held back was laid out with its room kept: showing it
// moves nothing, yet Qt would lay out every row of the column again for it.
class NavListColumn : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;

    void invalidate() override
    {
        if (!keepingPlaces) {
            QVBoxLayout::invalidate();
        }
    }

    bool keepingPlaces = false;
};

NavList::NavList(QWidget *parent) : ThemedWidget(parent), column(new NavListColumn(this))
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
    column->insertWidget(column->count() - 1, item);
    // The column's last item is its stretch.
    if (auto *row = qobject_cast<NavListItem *>(item);
        row && column->count() - 1 > rowsAlwaysShown) {
        row->holdBack();
        mayHoldRowsBack = true;
    }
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
    // Hidden at any level down from the list is what isVisibleTo(list) would say; a row the
    // list holds back is there for the keyboard all the same.
    if (row ? row->isHiddenByCaller() : widget->isHidden()) {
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
    const bool handled = ThemedWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchScrollArea();
        showRowsNearView();
        break;
    // The column has placed its rows (it handles these before the list does), or the list
    // moved under its viewport.
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::LayoutRequest:
        showRowsNearView();
        break;
    default:
        break;
    }
    return handled;
}

bool NavList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedViewport) {
        if (event->type() == QEvent::Resize) {
            showRowsNearView();
        }
        return false;
    }
    if (changesRows(event->type())) {
        rowsChanged();
    }
    return ThemedWidget::eventFilter(watched, event);
}

void NavList::watchScrollArea()
{
    // A taller viewport shows more of a list that keeps its own height.
    auto *area = nearestAncestor<QAbstractScrollArea>(this);
    QWidget *viewport = area ? area->viewport() : nullptr;
    if (viewport == watchedViewport) {
        return;
    }
    if (watchedViewport) {
        watchedViewport->removeEventFilter(this);
    }
    watchedViewport = viewport;
    if (viewport) {
        viewport->installEventFilter(this);
    }
}

QRect NavList::shownPart() const
{
    QRect part = rect();
    QPoint offset;
    for (const QWidget *w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        part &= w->parentWidget()->rect().translated(-offset);
    }
    return part;
}

void NavList::showRowsNearView()
{
    // Until the column has placed its rows (an invalidated one has no geometry) every row
    // would seem to be in view.
    if (!mayHoldRowsBack || !column->geometry().isValid()) {
        return;
    }
    const QRect shown = shownPart();
    if (shown.isEmpty()) {
        return;
    }
    // Rows within a view's height are shown at once; those within two while the list is idle,
    // so that scrolling seldom waits for one.
    const int reach = std::max(shown.height(), 8 * int(navListItemHeight(theme())));
    const QRect nearView = shown.adjusted(0, -reach, 0, reach);
    const QRect batch = shown.adjusted(0, -2 * reach, 0, 2 * reach);
    // Held-back rows within two view heights: those within one are shown now, the others one
    // at a time while the list is idle.
    QList<NavListItem *> dueNow;
    QList<NavListItem *> dueLater;
    // Shown rows whose labels are still estimated, now within a view's height.
    QList<NavListItem *> nearing;
    bool anyLeft = false;
    for (int i = 0; i < column->count(); ++i) {
        auto *row = qobject_cast<NavListItem *>(column->itemAt(i)->widget());
        // A row hidden by its caller has no place.
        if (!row || row->isHiddenByCaller()) {
            anyLeft = anyLeft || (row && (row->isHeldBack() || row->rowHintEstimated));
            continue;
        }
        const QRect placed = row->geometry();
        if (placed.top() > batch.bottom()) {
            anyLeft = true;
            break;
        }
        if (!row->isHeldBack()) {
            if (row->rowHintEstimated) {
                if (placed.intersects(nearView)) {
                    nearing << row;
                } else {
                    anyLeft = true;
                }
            }
            continue;
        }
        if (placed.bottom() < batch.top()) {
            anyLeft = true;
            continue;
        }
        (placed.intersects(nearView) ? dueNow : dueLater) << row;
    }
    // Nearest the view first, whichever way it goes next.
    const auto distance = [&shown](const NavListItem *row) {
        const QRect placed = row->geometry();
        return std::max(placed.top() - shown.bottom(), shown.top() - placed.bottom());
    };
    std::stable_sort(dueLater.begin(), dueLater.end(),
        [&](const NavListItem *a, const NavListItem *b) { return distance(a) < distance(b); });
    idleReleases = {dueLater.cbegin(), dueLater.cend()};
    if (!idleReleases.isEmpty() && !idleReleaseTimer.isActive()) {
        idleReleaseTimer.start(idleReleaseMs, this);
    }
    // A row is measured as it comes within a view's height, as one held back is shown: a batch
    // measured at once would cost the one press that shows it.
    releaseRows(dueNow);
    nearing << dueNow;
    mayHoldRowsBack = anyLeft || !dueLater.isEmpty();
    measureLabels(nearing);
}

void NavList::releaseRows(const QList<NavListItem *> &due)
{
    if (due.isEmpty()) {
        return;
    }
    // Each row shown in a shown list would lay the whole column out again, yet it keeps the
    // place it was laid out in.
    const bool enabled = column->isEnabled();
    column->setEnabled(false);
    column->keepingPlaces = true;
    for (NavListItem *row : due) {
        // The estimate the column was laid out with, kept for the measurement.
        row->sizeHint();
        row->release();
    }
    column->keepingPlaces = false;
    column->setEnabled(enabled);
}

void NavList::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != idleReleaseTimer.timerId()) {
        ThemedWidget::timerEvent(event);
        return;
    }
    // Qt looks for the widget under the pointer at every row it shows, over all the list's
    // rows and with a round trip to the X server: one row per tick keeps a key press from
    // waiting behind a batch.
    QList<NavListItem *> now;
    while (!idleReleases.isEmpty() && now.isEmpty()) {
        NavListItem *row = idleReleases.takeFirst();
        if (row && row->isHeldBack() && !row->isHiddenByCaller() && row->parentWidget() == this) {
            now << row;
        }
    }
    if (isVisible()) {
        releaseRows(now);
    }
    if (idleReleases.isEmpty() || !isVisible()) {
        idleReleaseTimer.stop();
    }
}

void NavList::measureLabels(const QList<NavListItem *> &shownRows)
{
    // Only the column's width can change, when a measured label widens the widest row or
    // narrows a row that was the widest; rows keep their height.
    if (shownRows.isEmpty()) {
        return;
    }
    const QMargins margins = column->contentsMargins();
    const int widest = column->sizeHint().width() - margins.left() - margins.right();
    bool widthChanged = false;
    for (NavListItem *row : shownRows) {
        const QSize estimated = row->rowHint;
        const QSize measured = row->sizeHint();
        widthChanged = widthChanged || !estimated.isValid() || estimated.width() >= widest
            || measured.width() > widest;
    }
    if (widthChanged) {
        column->invalidate();
    }
}

void NavList::showRow(NavListItem *row)
{
    QWidget *top = row;
    while (top && top->parentWidget() != this) {
        top = top->parentWidget();
    }
    if (auto *held = qobject_cast<NavListItem *>(top); held && held->isHeldBack()) {
        held->release();
    }
}

const QFont &NavList::measuringFont(const Theme &rowTheme) const
{
    // Rows ask one after another: the font is made once per theme, not once per row.
    if (!advances || advancesTheme != rowTheme.name) {
        advances.emplace(navListItemFont(rowTheme, NavListItemState::selected));
        advancesTheme = rowTheme.name;
    }
    return advances->font();
}

double NavList::estimatedWidth(const Theme &rowTheme, const QString &label) const
{
    measuringFont(rowTheme);
    return advances->width(label);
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
    showRow(target);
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
        showRow(row);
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
