/*
 * Paints and operates one segment of a joined strip. The link holds no selected flag: it asks the
 * strip's binding whether its tag matches when it is painted or described, so the two cannot
 * disagree. The strip is looked up when the link's parent changes, and from then on its
 * selectionChanged signal brings the repaint and the accessibility announcement. A press goes the
 * other way, writing the tag through the binding.
 */
#include "HaldenKit/Components/SubNavLink.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/TextScope.h"
#include "HaldenKit/Theme/RoundedCorner.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace HUI {

namespace {

// Used for both measuring and painting, so that the width in sizeHint fits the drawn text.
QFont linkFont(const Theme &theme)
{
    TypographyToken body = theme.typography().bodyMedium();
    return uiFont(body.size, FontWeight::medium, body.design);
}

} // namespace

SubNavLinkColors subNavLinkColors(const Theme &theme, bool selected, bool hovered)
{
    // Tested before hover, so a selected link looks the same under the pointer.
    if (selected) {
        const Color accent = theme.bgColor.accent.emphasis;
        return {theme.fgColor.onEmphasis, accent, accent};
    }
    return {theme.fgColor.default_, hovered ? theme.bgColor.muted : Color::clear(),
        theme.borderColor.default_};
}

QPainterPath subNavLinkBorderPath(
    SubNavLinkPosition position, const QRectF &rect, double radius, double borderWidth)
{
    // A pen is centred on its path, so half its width is taken off all round: a border of 1 runs
    // 0.5 inside and fills the outermost pixel. A width of 0 gives the whole rect, as the
    // background needs.
    const double h = borderWidth / 2;
    const QRectF inner = rect.adjusted(h, h, -h, -h);
    switch (position) {
    case SubNavLinkPosition::only:
        return RoundedCorner {radius, RectCorner::allCorners}.path(inner);
    case SubNavLinkPosition::first:
        return RoundedCorner {radius, RectCorner::topLeft | RectCorner::bottomLeft}.path(inner);
    case SubNavLinkPosition::middle: {
        QPainterPath path;
        // Starts at rect's own edge, not the inset one, so the horizontal lines reach the link
        // before without a gap.
        path.moveTo(rect.left(), inner.top());
        path.lineTo(inner.right(), inner.top());
        path.lineTo(inner.right(), inner.bottom());
        path.lineTo(rect.left(), inner.bottom());
        return path;
    }
    case SubNavLinkPosition::last: {
        // The leading edge is open: start on the top edge, run round the trailing corners.
        QPainterPath path;
        // At most half the shorter side, so the two arcs cannot overlap: an inner height of 33
        // allows 16.5.
        const double r = qMin(radius, qMin(inner.width(), inner.height()) / 2);
        path.moveTo(rect.left(), inner.top());
        path.lineTo(inner.right() - r, inner.top());
        // Qt counts angles anticlockwise from three o'clock, so 90 with a sweep of -90 runs
        // clockwise from the top of the corner to its right side.
        path.arcTo(QRectF(inner.right() - 2 * r, inner.top(), 2 * r, 2 * r), 90, -90);
        path.lineTo(inner.right(), inner.bottom() - r);
        path.arcTo(QRectF(inner.right() - 2 * r, inner.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
        path.lineTo(rect.left(), inner.bottom());
        return path;
    }
    }
    return {};
}

SubNavLink::SubNavLink(
    const QString &label, const QVariant &tag, std::function<void()> action, QWidget *parent)
    : Pressable({}, parent)
    , AccessibleControl(this)
    , text(label)
    , value(tag)
    , onPress(std::move(action))
{
    // The base class gets handleAction instead of the caller's action, so the selection is written
    // before onPress runs.
    setAction([this] { handleAction(); });
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

bool SubNavLink::isSelected() const
{
    // False outside a strip, and for a binding without isEqual.
    return bar && bar->selection().isEqual && bar->selection().isEqual(value);
}

void SubNavLink::setPosition(SubNavLinkPosition position)
{
    place = position;
    // The position changes the outline but not the size hint, so a repaint is enough.
    update();
}

SubNavLinkColors SubNavLink::colors() const
{
    return subNavLinkColors(theme(), isSelected(), isHovered());
}

QSize SubNavLink::sizeHint() const
{
    const Theme &t = theme();
    const QFontMetricsF metrics(linkFont(t));
    const double padding = t.spacing().medium;
    return {int(std::ceil(metrics.horizontalAdvance(text) + 2 * padding)),
        qMax(minHeight, int(std::ceil(metrics.height())))};
}

QAccessible::State SubNavLink::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = isSelected();
    return state;
}

void SubNavLink::handleAction()
{
    // update calls setValue unchecked, and calling an empty std::function throws.
    if (bar && bar->selection().setValue) {
        bar->selection().update(value);
    }
    if (onPress) {
        onPress();
    }
}

void SubNavLink::changeEvent(QEvent *event)
{
    // Adding the link to a strip's layout reparents it, which is when the strip can be found.
    if (event->type() == QEvent::ParentChange) {
        attach();
    }
    Pressable::changeEvent(event);
}

void SubNavLink::attach()
{
    if (bar) {
        // Without this a moved link would still answer its former strip, and attaching twice to
        // one strip would announce each change twice.
        disconnect(bar, nullptr, this, nullptr);
    }
    bar = SubNav::nearest(this);
    if (bar) {
        connect(bar, &SubNav::selectionChanged, this, [this] {
            update();
            announceSelectionChange();
        });
    }
    update();
}

void SubNavLink::themeChanged()
{
    // The theme's font and spacing feed sizeHint, so the layout must ask for it again.
    updateGeometry();
    Pressable::themeChanged();
}

void SubNavLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &t = theme();
    const SubNavLinkColors c = colors();
    const double radius = t.size().borderRadius.medium;
    const double line = t.size().borderWidth.thin;
    const QRectF box(rect());
    if (!c.background.isClear()) {
        painter.save();
        // Clipping closes an open path by itself, so middle and last links are filled up to their
        // leading edge. The restore lifts the clip before the border is stroked.
        painter.setClipPath(subNavLinkBorderPath(place, box, radius, 0));
        painter.fillRect(box, c.background.toQColor());
        painter.restore();
    }
    painter.setPen(QPen(c.border.toQColor(), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(subNavLinkBorderPath(place, box, radius, line));
    painter.setFont(linkFont(t));
    painter.setPen(c.text.toQColor());
    painter.drawText(box, Qt::AlignCenter, text);
    paintFocusRing(painter, box, radius);
}

} // namespace HUI
