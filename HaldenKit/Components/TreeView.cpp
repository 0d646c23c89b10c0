/*
 * Keeps a tree of nodes and, derived from it, a flat list of the rows now open, from which
 * painting, scrolling, mouse and keyboard all work by index. Changes to the items, a sub-tree's
 * state or the expansion end in rebuild, which walks the nodes again, finds the focused row, sets
 * the scroll range and places the loading widgets. Expansion is kept by id in the coordinator,
 * whose changed signal triggers that rebuild, so row indices and references into the list are
 * stale as soon as a toggle returns. Loading rows are child widgets on the viewport; the other
 * rows are painted.
 */
#include "HaldenKit/Components/TreeView.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/SkeletonAvatar.h"
#include "HaldenKit/Components/SkeletonText.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextScope.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace HUI {

namespace {

// Each node gets its own heap allocation, so the pointers held by the rows stay valid when the
// vector of nodes is moved. Children are not built here.
std::vector<std::unique_ptr<TreeNode>> toNodes(std::vector<TreeViewItem> items)
{
    std::vector<std::unique_ptr<TreeNode>> nodes;
    nodes.reserve(items.size());
    for (TreeViewItem &item : items) {
        auto node = std::make_unique<TreeNode>();
        node->item = std::move(item);
        nodes.push_back(std::move(node));
    }
    return nodes;
}

void updateRow(TreeView &view, int row)
{
    // Callers may pass -1 for "no focused row" or an index that is out of range; both are ignored.
    if (row >= 0 && row < int(view.rows().size())) {
        view.viewport()->update(view.rowRect(row));
    }
}

// Searches depth first and returns the first match, so with duplicate ids the earlier one wins.
// Children that have not been built yet cannot be found.
TreeNode *findNode(std::vector<std::unique_ptr<TreeNode>> &nodes, const QString &id)
{
    for (auto &node : nodes) {
        if (node->item.id == id) {
            return node.get();
        }
        if (TreeNode *found = findNode(node->children, id)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

Color treeRowLabelColor(const Theme &theme, bool highlighted)
{
    return highlighted ? readableTextOnTint(theme, theme.bgColor.accent.muted)
                       : theme.fgColor.default_;
}

bool TreeViewCoordinator::isExpanded(const QString &id, bool defaultValue) const
{
    return expandedStateCache.value(id, defaultValue);
}

void TreeViewCoordinator::setExpanded(const QString &id, bool expanded)
{
    expandedStateCache.insert(id, expanded);
    // Sent even when the value stays the same, so each call makes the view rebuild.
    emit changed();
}

void TreeViewCoordinator::toggleExpanded(const QString &id, bool currentValue)
{
    // The caller passes the current value because a row still at its default has no entry here. A
    // row open by default and never touched passes true, and false is stored.
    expandedStateCache.insert(id, !currentValue);
    emit changed();
}

void TreeViewCoordinator::select(const QString &id, bool multiSelect)
{
    // A plain select replaces the whole set, so picking the same id twice leaves it selected; with
    // multiSelect the second pick removes it.
    if (!multiSelect) {
        selectedItems = {id};
    } else if (selectedItems.contains(id)) {
        selectedItems.remove(id);
    } else {
        selectedItems.insert(id);
    }
    emit changed();
}

TreeView::TreeView(std::vector<TreeViewItem> items, bool flat, QWidget *parent)
    : QAbstractScrollArea(parent)
    , ThemeClient(this)
    , shared(new TreeViewCoordinator(this))
    , flatTree(flat)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A wheel step or Down press moves the handle; the stock bar's tall fill would wait on
    // Qt's thread pool each time.
    setVerticalScrollBar(new ListScrollBar);
    // The view paints its own bgColor.default_ background: an opaque viewport lets a scroll
    // step move the drawn rows and paint only the strip it uncovers, where a see-through one
    // repaints itself and everything under it on every step.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Anyone holding the coordinator can change the expansion; the view follows through this
    // signal and needs no call of its own.
    connect(shared, &TreeViewCoordinator::changed, this, [this] { rebuild(); });
    setItems(std::move(items));
}

void TreeView::setItems(std::vector<TreeViewItem> items)
{
    // The rows in flat_ still point at the old nodes after this line, so the rebuild has to follow
    // at once.
    roots = toNodes(std::move(items));
    rebuild();
}

void TreeView::setSubTreeState(const QString &id, TreeViewSubTreeState state, int loadingCount)
{
    if (TreeNode *node = findNode(roots, id)) {
        node->item.subTreeState = state;
        node->item.loadingCount = loadingCount;
        rebuild();
    }
}

bool TreeView::isExpanded(const TreeNode &node) const
{
    // A row without a sub-tree is never open, whatever the coordinator has stored. The current row
    // counts as open by default, until the user's own choice is stored for its id.
    return node.item.hasSubTree
        && shared->isExpanded(node.item.id, node.item.defaultExpanded || node.item.current);
}

void TreeView::addRows(TreeNode &node, int level, int parent)
{
    // The index this row is about to take; the rows below it store it as their parent. It holds
    // until the next rebuild.
    const int self = int(flat_.size());
    flat_.push_back({TreeRowKind::item, level, parent, &node});
    if (!isExpanded(node)) {
        return;
    }
    const TreeViewItem &item = node.item;
    switch (item.subTreeState) {
    case TreeViewSubTreeState::initial:
        // Open but not yet loading: the row shows as expanded with nothing below it, which the
        // Right key has to allow for.
        return;
    case TreeViewSubTreeState::loading:
        // A negative count gives no placeholder rows. The node in each placeholder is the row that
        // owns the sub-tree, not a node of its own.
        for (int i = 0; i < qMax(0, item.loadingCount); ++i) {
            flat_.push_back({TreeRowKind::loading, level + 1, self, &node});
        }
        return;
    case TreeViewSubTreeState::error:
        flat_.push_back({TreeRowKind::error, level + 1, self, &node});
        return;
    case TreeViewSubTreeState::done:
        break;
    }
    // Children come into being when first needed, not when the tree is built.
    if (!node.childrenBuilt) {
        // Set even when there is no factory or it returns nothing, so the factory runs at most
        // once per node. Collapsing and opening again reuses the same children and keeps what was
        // built below them.
        node.childrenBuilt = true;
        if (item.children) {
            node.children = toNodes(item.children());
        }
    }
    if (node.children.empty()) {
        flat_.push_back({TreeRowKind::empty, level + 1, self, &node});
        return;
    }
    // Each child is followed by its own open rows before the next child comes, so a row's first
    // child sits directly after it. The Right key relies on this.
    for (auto &child : node.children) {
        addRows(*child, level + 1, self);
    }
}

void TreeView::rebuild()
{
    // Focus is remembered by node because indices shift. If row 3 has the focus and row 0 opens
    // with two children, the node is found again at 5.
    const TreeNode *focusedNode = focused >= 0 && focused < int(flat_.size())
            && flat_[size_t(focused)].kind == TreeRowKind::item
        ? flat_[size_t(focused)].node
        : nullptr;
    flat_.clear();
    for (auto &root : roots) {
        addRows(*root, 1, -1);
    }
    int refocus = -1;
    for (int i = 0; focusedNode && i < int(flat_.size()); ++i) {
        if (flat_[size_t(i)].kind == TreeRowKind::item && flat_[size_t(i)].node == focusedNode) {
            refocus = i;
            break;
        }
    }
    // When the focused node is no longer listed, or a placeholder had the focus, the index stays
    // and is cut to the last row: 7 becomes 4 when five rows remain. An empty list gives -1.
    focused = refocus >= 0 ? refocus : qMin(focused, int(flat_.size()) - 1);
    // This comes before the placeholders, because a shorter range can move the scroll position
    // from which they are placed.
    updateScrollBar();
    placePlaceholders();
    viewport()->update();
}

int TreeView::rowHeight() const
{
    const SizeTokens &size = theme().size();
    // One whole-pixel height for all rows lets a row be found from a y position by plain division.
    return int(theme().spacing().xsmall * 2 + size.control.medium.lineBoxHeight);
}

QRect TreeView::rowRect(int row) const
{
    // In viewport coordinates, so it changes with scrolling: with 32-pixel rows scrolled by 50,
    // row 2 starts at 64 - 50 = 14.
    return QRect(
        0, row * rowHeight() - verticalScrollBar()->value(), viewport()->width(), rowHeight());
}

QRect TreeView::chevronRect(int row) const
{
    const TreeRow &r = flat_[size_t(row)];
    // Level 1 has no indent and level 3 has two steps. paintEvent works out the same indent, and
    // the two must agree or clicks miss the drawn chevron.
    const int indent = flatTree ? 0 : int((qMax(1, r.level) - 1) * theme().spacing().large);
    const int side = int(BaseSize::s12);
    const QRect line = rowRect(row);
    return QRect(indent, line.center().y() - side / 2, side, side);
}

std::pair<int, int> TreeView::visibleRange() const
{
    const int height = rowHeight();
    const int top = verticalScrollBar()->value();
    const int first = top / height;
    // Rounded up so that a partly shown last row counts. With 32-pixel rows, a scroll position of
    // 50 and a viewport of 100, first is 1 and last is 181 / 32 = 5, giving rows 1 to 4.
    const int last = (top + viewport()->height() + height - 1) / height;
    return {qMax(0, first), qMin(int(flat_.size()), last)};
}

void TreeView::setFocusedRow(int row)
{
    if (row < 0 || row >= int(flat_.size())) {
        return;
    }
    const int previous = focused;
    focused = row;
    // Scroll first: rowRect depends on the scroll position, so both repaints below must be worked
    // out from the new one.
    ensureVisible(row);
    // The highlight moves between two rows; nothing else changes.
    updateRow(*this, previous);
    updateRow(*this, row);
}

void TreeView::toggle(int row)
{
    // The row must be a valid index; unlike tap, this does not check it.
    const TreeRow &r = flat_[size_t(row)];
    if (r.kind == TreeRowKind::item && r.node->item.hasSubTree) {
        // The signal rebuilds flat_ before this call returns, so r must not be used afterwards.
        shared->toggleExpanded(r.node->item.id, isExpanded(*r.node));
    }
}

void TreeView::tap(int row)
{
    if (row < 0 || row >= int(flat_.size()) || flat_[size_t(row)].kind != TreeRowKind::item) {
        return;
    }
    TreeNode *node = flat_[size_t(row)].node;
    // A row's own action wins over expansion: a row with both opens through its chevron or the
    // arrow keys, not through a tap.
    if (node->item.onSelect) {
        node->item.onSelect();
    } else if (node->item.hasSubTree) {
        toggle(row);
    }
}

QSize TreeView::sizeHint() const
{
    // As tall as the rows need, up to 600: five 32-pixel rows ask for 160.
    return {320, qMin(600, int(flat_.size()) * rowHeight())};
}

void TreeView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const Theme &t = theme();
    // The viewport is marked opaque, so Qt does not clear it first; the whole exposed area has to
    // be filled here.
    painter.fillRect(event->rect(), t.bgColor.default_.toQColor());
    painter.setRenderHint(QPainter::Antialiasing);
    const SpacingTokens &spacing = t.spacing();
    const QFont body = tokenFont(t.typography().bodyMedium());
    const QFont small = tokenFont(t.typography().bodySmall());
    const QFontMetricsF bodyMetrics(body);
    const QFontMetricsF smallMetrics(small);
    const double icon = iconPoints(IconSize::small);
    // Only the rows under the exposed area: a scroll step exposes one strip, a focus move two
    // rows, and the rest of the viewport keeps what it drew.
    const auto [shownFirst, shownLast] = visibleRange();
    const QRect exposed = event->rect();
    const int top = verticalScrollBar()->value();
    const int first = qMax(shownFirst, (exposed.top() + top) / rowHeight());
    // QRect::bottom is the last pixel inside, hence the + 1 for one past the last row. With
    // 32-pixel rows scrolled by 50, a strip from y 90 to 99 gives 140 / 32 = 4 and 149 / 32 + 1 =
    // 5, so just row 4 is drawn.
    const int last = qMin(shownLast, (exposed.bottom() + top) / rowHeight() + 1);
    for (int i = first; i < last; ++i) {
        const TreeRow &r = flat_[size_t(i)];
        const QRect line = rowRect(i);
        const double indent = flatTree ? 0 : (qMax(1, r.level) - 1) * spacing.large;
        double x = indent;
        const double middle = line.center().y() + 0.5;
        if (r.kind != TreeRowKind::item) {
            // Placeholders start at the sub-tree's edge, without the level's indentation;
            // loading rows are the skeleton widgets.
            if (r.kind != TreeRowKind::loading) {
                const double left = spacing.small;
                painter.setFont(body);
                painter.setPen(
                    (r.kind == TreeRowKind::error ? t.fgColor.danger : t.fgColor.muted).toQColor());
                painter.drawText(QRectF(left, line.top(), line.width() - left, line.height()),
                    Qt::AlignVCenter | Qt::AlignLeft,
                    r.kind == TreeRowKind::error ? QStringLiteral("Error loading items")
                                                 : QStringLiteral("No items found"));
            }
            continue;
        }
        const TreeViewItem &item = r.node->item;
        const bool expanded = isExpanded(*r.node);
        const double chevron = BaseSize::s12;
        if (item.hasSubTree) {
            paintSymbol(painter, QRectF(x, middle - chevron / 2, chevron, chevron),
                expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                chevron, t.fgColor.muted.toQColor());
            x += chevron + spacing.xxsmall;
        } else if (!flatTree) {
            // A row without a chevron keeps the room for one, so its label lines up with those of
            // its siblings. A flat tree drops that room.
            x += chevron + spacing.xxsmall;
        }
        const QRectF area(x, line.top(), line.width() - x, line.height());
        // The focused row is tinted only while the view has the keyboard focus; the current row is
        // tinted regardless.
        const bool highlighted = (i == focused && hasFocus()) || item.current;
        if (highlighted) {
            Surface {t.bgColor.accent.muted, Color::clear(), 0, t.size().borderRadius.medium}.paint(
                painter, area);
        }
        double cx = area.left() + spacing.small;
        if (item.directoryIcon) {
            // The table draws "folder" open and "folder.fill" closed.
            paintSymbol(painter, QRectF(cx, middle - icon / 2, icon, icon),
                expanded ? QStringLiteral("folder") : QStringLiteral("folder.fill"), icon,
                t.fgColor.accent.toQColor());
            cx += icon + spacing.xsmall;
        } else if (item.leadingIcon) {
            paintSymbol(painter, QRectF(cx, middle - icon / 2, icon, icon), *item.leadingIcon, icon,
                t.fgColor.muted.toQColor());
            cx += icon + spacing.xsmall;
        }
        painter.setFont(body);
        painter.setPen(treeRowLabelColor(t, highlighted).toQColor());
        const double right = area.right() - spacing.small;
        // In a narrow view this can go below zero, so the drawing calls below clamp it. Their
        // small extra width leaves slack for rounding, so that a label that just fits is not cut.
        const double labelWidth = qMin(bodyMetrics.horizontalAdvance(item.label), right - cx);
        painter.drawText(QRectF(cx, line.top(), qMax(0.0, labelWidth) + 1, line.height()),
            Qt::AlignVCenter | Qt::AlignLeft,
            bodyMetrics.elidedText(item.label, Qt::ElideRight, qMax(0.0, labelWidth) + 0.5));
        cx += labelWidth + spacing.xsmall;
        // A label that fills its room leaves cx at or past right, and the trailing text is then
        // left out.
        if (item.trailingText && cx < right) {
            painter.setFont(small);
            painter.setPen((highlighted ? treeRowLabelColor(t, true) : t.fgColor.muted).toQColor());
            painter.drawText(QRectF(cx, line.top(), right - cx, line.height()),
                Qt::AlignVCenter | Qt::AlignLeft,
                smallMetrics.elidedText(*item.trailingText, Qt::ElideRight, right - cx));
        }
    }
}

void TreeView::keyPressEvent(QKeyEvent *event)
{
    const int count = int(flat_.size());
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // With no focused row yet, keys act on the first one.
    const int at = qMax(0, focused);
    // A reference into flat_, which toggle and tap can replace; the cases below read it before
    // those calls and not after.
    const TreeRow &row = flat_[size_t(at)];
    const bool expandable = row.kind == TreeRowKind::item && row.node->item.hasSubTree;
    const bool expanded = row.kind == TreeRowKind::item && isExpanded(*row.node);
    switch (event->key()) {
    case Qt::Key_Up:
        setFocusedRow(qMax(0, at - 1));
        break;
    case Qt::Key_Down:
        // The first Down lands on row 0 instead of skipping to row 1.
        setFocusedRow(qMin(count - 1, focused < 0 ? 0 : at + 1));
        break;
    case Qt::Key_Home:
        setFocusedRow(0);
        break;
    case Qt::Key_End:
        setFocusedRow(count - 1);
        break;
    case Qt::Key_Right:
        // The first press opens the row and the next one steps inside. The parent check stops the
        // step when an open row has nothing below it, as in state initial.
        if (expandable && !expanded) {
            toggle(at);
        } else if (expanded && at + 1 < count && flat_[size_t(at + 1)].parent == at) {
            setFocusedRow(at + 1);
        }
        break;
    case Qt::Key_Left:
        // Rows that are not open, placeholders included, go to their parent instead; at the top
        // level nothing happens.
        if (expanded) {
            toggle(at);
        } else if (row.parent >= 0) {
            setFocusedRow(row.parent);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        tap(at);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Handled keys are accepted even when nothing moves, as with Up on the first row, so they do
    // not go on to the parent widget.
    event->accept();
}

int TreeView::rowAt(QPoint point) const
{
    const int row = (point.y() + verticalScrollBar()->value()) / rowHeight();
    // A point below the last row gives -1, which the press handler passes to the base class.
    return row >= 0 && row < int(flat_.size()) ? row : -1;
}

void TreeView::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || row < 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setFocusedRow(row);
    const TreeRow &r = flat_[size_t(row)];
    // The chevron only expands or collapses; the rest of the row is a tap.
    if (r.kind == TreeRowKind::item && r.node->item.hasSubTree
        && chevronRect(row)
               .adjusted(-2, -2, 2 + int(theme().spacing().xxsmall), 2)
               .contains(event->position().toPoint())) {
        toggle(row);
    } else {
        tap(row);
    }
    event->accept();
}

void TreeView::focusInEvent(QFocusEvent *event)
{
    // Tabbing in for the first time picks the first row, so there is a highlight to see. A later
    // return keeps the earlier row.
    if (focused < 0 && !flat_.empty()) {
        focused = 0;
    }
    updateRow(*this, focused);
    QAbstractScrollArea::focusInEvent(event);
}

void TreeView::focusOutEvent(QFocusEvent *event)
{
    // The tint depends on hasFocus, so the row has to be repainted although the focused index
    // stays.
    updateRow(*this, focused);
    QAbstractScrollArea::focusOutEvent(event);
}

void TreeView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    placePlaceholders();
}

void TreeView::themeChanged()
{
    // The row height comes from the theme, so the scroll range has to be worked out again with the
    // new one.
    updateScrollBar();
    viewport()->update();
}

void TreeView::scrollContentsBy(int dx, int dy)
{
    // Moves what is drawn and repaints the uncovered strip; the base class repaints it all.
    viewport()->scroll(dx, dy);
    // QWidget::scroll also moves child widgets, but rows have entered and left the viewport, so
    // the skeletons must be dealt out again.
    placePlaceholders();
}

std::vector<QWidget *> TreeView::loadingRowWidgets() const
{
    std::vector<QWidget *> shown;
    for (const Placeholder &p : placeholders) {
        // isHidden tells whether the widget itself was hidden, so this also works before the view
        // is on screen, when isVisible would be false for all of them.
        if (!p.avatar->isHidden()) {
            shown.push_back(p.avatar);
            shown.push_back(p.text);
        }
    }
    return shown;
}

void TreeView::placePlaceholders()
{
    // Loading rows are real skeleton widgets, made only for rows on screen and reused as the
    // view scrolls.
    const Theme &t = theme();
    const double gap = t.spacing().small;
    size_t used = 0;
    const auto [first, last] = visibleRange();
    for (int i = first; i < last; ++i) {
        if (flat_[size_t(i)].kind != TreeRowKind::loading) {
            continue;
        }
        // The pool grows only when more loading rows are on screen than it has widgets for. The
        // widgets are children of the viewport, which deletes them; the vector holds plain
        // pointers.
        if (used == placeholders.size()) {
            auto *avatar = new SkeletonAvatar(viewport());
            avatar->square().size(AvatarSize::s16);
            auto *text = new SkeletonText(viewport());
            text->setFixedWidth(100);
            for (QWidget *part : {static_cast<QWidget *>(avatar), static_cast<QWidget *>(text)}) {
                // Lets a click on a skeleton reach the viewport, so that it is handled as a press
                // on the row.
                part->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            placeholders.push_back({avatar, text});
        }
        const Placeholder &p = placeholders[used++];
        const QRect line = rowRect(i);
        const int left = int(gap);
        const QSize avatarSize = p.avatar->sizeHint();
        p.avatar->setGeometry(
            QRect(QPoint(left, line.center().y() - avatarSize.height() / 2 + 1), avatarSize));
        const int textHeight = p.text->sizeHint().height();
        p.text->setGeometry(left + avatarSize.width() + int(gap),
            line.center().y() - textHeight / 2 + 1, 100, textHeight);
        // Qt does not show a child added to an already visible parent by itself, and a reused one
        // may have been hidden below.
        p.avatar->show();
        p.text->show();
    }
    // Widgets left over are hidden and kept for later scrolling. loadingRowWidgets tells the ones
    // in use by this.
    for (size_t i = used; i < placeholders.size(); ++i) {
        placeholders[i].avatar->hide();
        placeholders[i].text->hide();
    }
}

void TreeView::updateScrollBar()
{
    const int total = int(flat_.size()) * rowHeight();
    // Twenty 32-pixel rows in a viewport of 200 scroll up to 640 - 200 = 440; when all rows fit,
    // the range is zero.
    verticalScrollBar()->setRange(0, qMax(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
}

void TreeView::ensureVisible(int row)
{
    const int top = row * rowHeight();
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (top + rowHeight() > bar->value() + viewport()->height()) {
        // Scrolls just far enough to show the whole row at the bottom: row 10 at 32 pixels ends at
        // 352, so a viewport of 200 goes to 152. A row already in full view causes no scrolling.
        bar->setValue(top + rowHeight() - viewport()->height());
    }
}

} // namespace HUI
