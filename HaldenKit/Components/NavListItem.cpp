#include "HaldenKit/Components/NavListItem.h"

#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/PreparedText.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace HUI {

namespace {

bool isCurrent(NavListItemState state)
{
    return state != NavListItemState::default_;
}

// A label is shaped once per font and then measured for the row's width and geometry and drawn
// from that: rows scrolled through a long sidebar repaint at every step.
constexpr int labelFlags = Qt::AlignVCenter | Qt::AlignLeft;

std::shared_ptr<const PreparedText> preparedLabel(const QString &label, const QFont &font)
{
    return PreparedText::get(label, font, 0, labelFlags);
}

QFont trailingFont(const Theme &theme)
{
    const TypographyToken small = theme.typography().bodySmall();
    return uiFont(small.size, small.weight, small.design);
}

} // namespace

double navListItemHeight(const Theme &theme)
{
    return theme.size().control.medium.size;
}

Color navListItemBackground(const Theme &theme, NavListItemState state, bool pressed, bool hovered)
{
    const auto &invisible = theme.components.button.invisible.bgColor;
    if (isCurrent(state) || pressed) {
        return invisible.active;
    }
    return hovered ? invisible.hover : Color::clear();
}

QFont navListItemFont(const Theme &theme, NavListItemState state)
{
    const TypographyToken body = theme.typography().bodyMedium();
    return uiFont(body.size, isCurrent(state) ? FontWeight::semibold : FontWeight::regular);
}

NavListItemGeometry navListItemGeometry(
    const Theme &theme, const NavListItemLook &look, const QRectF &row)
{
    const SpacingTokens &spacing = theme.spacing();
    const SizeTokens &size = theme.size();
    NavListItemGeometry g;
    const double outer = spacing.xsmall;
    const double barWidth = size.borderRadius.small;
    // A row squeezed below its insets keeps empty rectangles, never ones of negative size.
    g.bar = QRectF(row.left() + outer, row.top() + spacing.xsmall / 2, barWidth,
        qMax(0.0, row.height() - spacing.xsmall));
    const double backgroundLeft = g.bar.right() + spacing.xxsmall;
    g.background = QRectF(
        backgroundLeft, row.top(), qMax(0.0, row.right() - outer - backgroundLeft), row.height());
    const double gap = spacing.small;
    double x = g.background.left() + spacing.small;
    if (look.depth > 0) {
        x += look.depth * spacing.medium + gap;
    }
    const double lineBox = size.control.medium.lineBoxHeight;
    const double middle = row.center().y();
    if (look.leadingIcon) {
        g.leading = QRectF(x, middle - lineBox / 2, lineBox, lineBox);
        x += lineBox + gap;
    }
    double end = g.background.right() - spacing.small;
    const double chevronSide = spacing.small;
    if (look.hasSubNav) {
        g.chevron = QRectF(end - chevronSide, middle - chevronSide / 2, chevronSide, chevronSide);
        end = g.chevron.left() - gap;
    }
    if (look.trailingText || look.trailingIcon) {
        const double width = look.trailingText
            ? std::ceil(QFontMetricsF(trailingFont(theme)).horizontalAdvance(*look.trailingText))
            : chevronSide;
        g.trailing = QRectF(end - width, row.top(), width, row.height());
        end = g.trailing.left() - gap;
    }
    // The filler after the label keeps one more gap before whatever follows it.
    const double labelEnd = end - gap;
    const double advance = look.label.isEmpty()
        ? 0
        : std::ceil(preparedLabel(look.label, navListItemFont(theme, look.state))->advance());
    g.label = QRectF(x, row.top(), qMax(0.0, qMin(advance, labelEnd - x)), row.height());
    return g;
}

void paintNavListItem(
    QPainter &painter, const Theme &theme, const NavListItemLook &look, const QRectF &row)
{
    const NavListItemGeometry g = navListItemGeometry(theme, look, row);
    const SizeTokens &size = theme.size();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Color fill = navListItemBackground(theme, look.state, look.pressed, look.hovered);
    Surface {fill, Color::clear(), 0, size.borderRadius.medium}.paint(painter, g.background);
    if (isCurrent(look.state)) {
        Surface {theme.borderColor.accent.emphasis, Color::clear(), 0, size.borderRadius.small / 2}
            .paint(painter, g.bar);
    }
    const QColor muted = theme.fgColor.muted.toQColor();
    if (look.leadingIcon) {
        paintSymbol(painter, g.leading, *look.leadingIcon, size.control.minTarget.fine, muted);
    }
    const QFont labelFont = navListItemFont(theme, look.state);
    painter.setFont(labelFont);
    painter.setPen(theme.fgColor.default_.toQColor());
    // A label that fits is drawn as it was measured, not shaped again to elide and to draw it.
    const QRect labelBox = g.label.toRect();
    const auto prepared = preparedLabel(look.label, labelFont);
    if (prepared->isPlainLine() && QRectF(labelBox) == g.label && !look.label.contains(QChar(0x9c))
        && prepared->advance() <= g.label.width()) {
        prepared->draw(painter, labelBox);
    } else {
        const QFontMetricsF metrics(labelFont);
        painter.drawText(g.label, labelFlags,
            metrics.elidedText(look.label, Qt::ElideRight, g.label.width() + 0.5));
    }
    if (look.trailingText) {
        painter.setFont(trailingFont(theme));
        painter.setPen(muted);
        painter.drawText(g.trailing, Qt::AlignVCenter | Qt::AlignRight, *look.trailingText);
    } else if (look.trailingIcon) {
        paintSymbol(painter, g.trailing, *look.trailingIcon, g.trailing.width(), muted);
    }
    if (look.hasSubNav) {
        painter.translate(g.chevron.center());
        painter.rotate(-90 * (1 - look.expansion));
        painter.translate(-g.chevron.center());
        paintSymbol(painter, g.chevron, QStringLiteral("chevron.down"), g.chevron.width(), muted);
        painter.resetTransform();
    }
    if (look.focusRing) {
        Surface {Color::clear(), theme.borderColor.accent.emphasis, size.outline.focus.width,
            size.borderRadius.medium}
            .paint(painter, g.background);
    }
    painter.restore();
}

NavListItem::NavListItem(const QString &label, int depth, bool defaultOpen, QWidget *parent)
    : Pressable([this] { tap(); }, parent), AccessibleControl(this), defaultOpen(defaultOpen)
{
    look.label = label;
    look.depth = qMax(0, depth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The list is the Tab stop and hands the focus to a row.
    setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
}

QAccessible::State NavListItem::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = look.state != NavListItemState::default_;
    state.expandable = hasSubNav();
    state.expanded = hasSubNav() && isExpanded();
    state.collapsed = hasSubNav() && !isExpanded();
    state.focusable = true;
    return state;
}

QRect NavListItem::rowRect() const
{
    return {0, 0, width(), int(navListItemHeight(theme()))};
}

QSize NavListItem::sizeHint() const
{
    // A layout asks every row again after each invalidation, and measuring the label is most
    // of a long sidebar's layout: the answer is kept until what it measures changes.
    if (!rowHint.isValid()) {
        // The width that shows the whole label and every visual, measured in the selected
        // row's semibold so that selecting a row never cuts its label short.
        const Theme &shown = theme();
        NavListItemLook wideLook = currentLook();
        wideLook.state = NavListItemState::selected;
        const QString label = std::exchange(wideLook.label, QString());
        const double height = navListItemHeight(shown);
        const QRectF wide(0, 0, 10000, height);
        const NavListItemGeometry g = navListItemGeometry(shown, wideLook, wide);
        const double advance
            = std::ceil(preparedLabel(label, navListItemFont(shown, wideLook.state))->advance());
        const double gap = shown.spacing().small;
        const bool trailingParts = !g.trailing.isEmpty() || !g.chevron.isEmpty();
        const double firstRight = !g.trailing.isEmpty() ? g.trailing.left()
            : !g.chevron.isEmpty()                      ? g.chevron.left()
                                                        : g.background.right() - gap;
        const double used = g.label.left() + advance + gap + (trailingParts ? gap : 0)
            + (wide.right() - firstRight);
        rowHint = QSize(int(std::ceil(used)), int(height));
    }
    // The column holds the sub-navigation under a top margin as high as the row.
    return column ? rowHint.expandedTo(column->sizeHint()) : rowHint;
}

void NavListItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    NavListItemLook shown = currentLook();
    shown.hovered = rowHovered();
    shown.pressed = isPressed();
    shown.focusRing = showsFocusRing();
    paintNavListItem(painter, theme(), shown, QRectF(rowRect()));
}

bool NavListItem::event(QEvent *event)
{
    // The list keeps its visible rows; a row shown or hidden changes them.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        if (NavList *owner = list()) {
            owner->rowsChanged();
        }
    }
    return Pressable::event(event);
}

bool NavListItem::rowHovered() const
{
    return isHovered() && !(subNavWidget && subNavWidget->underMouse());
}

void NavListItem::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (NavList *owner = list(); owner && owner->moveFocus(this, key)) {
        event->accept();
        return;
    }
    if (key == Qt::Key_Right && hasSubNav() && !isExpanded()) {
        setExpanded(true);
        event->accept();
        return;
    }
    if (key == Qt::Key_Left && hasSubNav() && isExpanded()) {
        setExpanded(false);
        event->accept();
        return;
    }
    Pressable::keyPressEvent(event);
}

bool NavListItem::eventFilter(QObject *watched, QEvent *event)
{
    // A click moves the list's keyboard position too: arrows then go on from the clicked row,
    // not from the one focused before. The pointer's focus shows no ring. (Seen here, ahead of
    // the press indicator, which takes the press.)
    if (watched == this && event->type() == QEvent::MouseButtonPress && isEnabled()) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton && rowRect().contains(press->position().toPoint())
            && list()) {
            setFocus(Qt::MouseFocusReason);
        }
    }
    // The pointer crossing between the row and its sub-navigation sends the item no event of
    // its own: the row's hover fill follows it from here.
    if (watched == subNavWidget
        && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        update(rowRect());
    }
    return Pressable::eventFilter(watched, event);
}

void NavListItem::themeChanged()
{
    rowHint = QSize();
    if (column) {
        column->setContentsMargins(0, int(navListItemHeight(theme())), 0, 0);
    }
    updateGeometry();
    Pressable::themeChanged();
}

// Callers set every row when the selection moves; only rows whose state changes repaint and
// are announced, so moving it in a long list costs two rows.
NavListItem &NavListItem::selected(bool on)
{
    setCurrentState(on ? NavListItemState::selected : NavListItemState::default_);
    return *this;
}

NavListItem &NavListItem::active(bool on)
{
    setCurrentState(on ? NavListItemState::active : NavListItemState::default_);
    return *this;
}

void NavListItem::setCurrentState(NavListItemState state)
{
    if (look.state == state) {
        return;
    }
    look.state = state;
    changed();
    announceSelectionChange();
}

NavListItem &NavListItem::href(const QString &value)
{
    address = value;
    return *this;
}

NavListItem &NavListItem::action(std::function<void()> callback)
{
    tapAction = std::move(callback);
    return *this;
}

NavListItem &NavListItem::leadingIcon(const QString &symbolName)
{
    look.leadingIcon = symbolName;
    changed();
    rowHint = QSize();
    updateGeometry();
    return *this;
}

NavListItem &NavListItem::trailingText(const QString &text)
{
    look.trailingText = text;
    look.trailingIcon.reset();
    changed();
    rowHint = QSize();
    updateGeometry();
    return *this;
}

NavListItem &NavListItem::trailingIcon(const QString &symbolName)
{
    look.trailingIcon = symbolName;
    look.trailingText.reset();
    changed();
    rowHint = QSize();
    updateGeometry();
    return *this;
}

NavListItem &NavListItem::subNav(QWidget *content)
{
    delete animator;
    delete subNavWidget;
    subNavWidget = content;
    animator = nullptr;
    look.hasSubNav = content != nullptr;
    if (content) {
        if (!column) {
            column = new QVBoxLayout(this);
            column->setSpacing(0);
            column->setContentsMargins(0, int(navListItemHeight(theme())), 0, 0);
        }
        column->addWidget(content);
        // Presses that the sub-navigation's own rows leave unaccepted are not the row's.
        content->setAttribute(Qt::WA_NoMousePropagation);
        content->installEventFilter(this);
        animator = new ExpansionAnimator(content, defaultOpen, this);
        connect(animator, &ExpansionAnimator::progressChanged, this, [this] { update(rowRect()); });
    }
    changed();
    rowHint = QSize();
    updateGeometry();
    return *this;
}

bool NavListItem::isExpanded() const
{
    return animator && animator->isExpanded();
}

void NavListItem::setExpanded(bool expanded, bool animated)
{
    if (!animator || animator->isExpanded() == expanded) {
        return;
    }
    animator->setExpanded(expanded, animated);
    QAccessible::State changedState;
    changedState.expanded = true;
    changedState.collapsed = true;
    announceStateChange(changedState);
    update(rowRect());
}

void NavListItem::tap()
{
    if (hasSubNav()) {
        setExpanded(!isExpanded());
    }
    if (tapAction) {
        tapAction();
    }
}

NavListItemLook NavListItem::currentLook() const
{
    NavListItemLook current = look;
    current.expansion = animator ? animator->progress() : 0;
    return current;
}

NavList *NavListItem::list() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *found = qobject_cast<NavList *>(w)) {
            return found;
        }
    }
    return nullptr;
}

void NavListItem::changed()
{
    update(rowRect());
}

} // namespace HUI
