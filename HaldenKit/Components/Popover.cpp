/*
 * Lays out and paints a padded box with a triangular caret beside it, each a child widget of the
 * popover. The setters, a resize and a theme change all end in relayout(), which places the
 * children from boxRect() and caretShape(). Those work from boxSize() and boxAndCaretSize(), and
 * sizeHint() adds the shadow's room to the same sizes, so the hint and the layout agree. The
 * geometry is computed afresh on each call, not stored. Mouse events that the box does not take
 * reach the popover, which pairs a press with its release to run the outside-click action.
 */
#include "HaldenKit/Components/Popover.h"

#include "HaldenKit/Components/ShadowUnderlay.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QMouseEvent>
#include <QPainter>

namespace HUI {

namespace {

// Base and height of each triangle, in pixels. Both bases lie on the box's edge, so the border
// triangle shows 4 px beyond the fill at the apex and 2 px at either end of the base.
constexpr double borderTriangle = 16;
constexpr double fillTriangle = 12;

bool onTop(PopoverCaretPosition p)
{
    return p == PopoverCaretPosition::top || p == PopoverCaretPosition::topLeft
        || p == PopoverCaretPosition::topRight;
}
bool onBottom(PopoverCaretPosition p)
{
    return p == PopoverCaretPosition::bottom || p == PopoverCaretPosition::bottomLeft
        || p == PopoverCaretPosition::bottomRight;
}
bool onLeft(PopoverCaretPosition p)
{
    return p == PopoverCaretPosition::left || p == PopoverCaretPosition::leftBottom
        || p == PopoverCaretPosition::leftTop;
}

class PopoverBox
    : public QWidget
    , public ThemeClient
{
public:
    // Does not call restyle() itself: the owner creates its box before its overflowCase is
    // initialised, and restyle() reads that through clipsOverflow(). The owner calls it from its
    // constructor body instead.
    explicit PopoverBox(Popover *owner)
        : QWidget(owner), ThemeClient(this), owner(owner), underlay(new ShadowUnderlay(this))
    {
    }
    // Has to agree with Popover::shadowRoom(), which leaves no margin while the owner clips; a
    // shadow drawn then would be cut at the popover's edges.
    void restyle()
    {
        underlay
            ->shadow(owner->clipsOverflow() ? ShadowToken::none() : theme().shadow.floating.small)
            .radius(theme().size().borderRadius.medium);
    }

protected:
    void themeChanged() override { restyle(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Surface {theme().bgColor.default_, Color::clear(), 0, theme().size().borderRadius.medium}
            .paint(painter, rect());
    }
    // Accepting stops the event from passing on to the popover, which would take a click on the
    // box, or one its content ignored, for a click outside.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    Popover *owner;
    ShadowUnderlay *underlay;
};

class PopoverCaret
    : public QWidget
    , public ThemeClient
{
public:
    explicit PopoverCaret(Popover *owner) : QWidget(owner), ThemeClient(this), owner(owner)
    {
        // The caret takes no clicks itself; they go to the widget beneath, so beside the box the
        // popover handles them as it does its empty area.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const PopoverCaretGeometry shape = owner->caretShape();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // caretShape() is in the popover's coordinates, while this painter starts at the caret
        // widget's own corner.
        painter.translate(-pos());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(theme().borderColor.default_));
        painter.drawPolygon(shape.border);
        painter.setBrush(QColor(theme().bgColor.default_));
        painter.drawPolygon(shape.fill);
    }

private:
    Popover *owner;
};

} // namespace

PopoverCaretDirection caretDirection(PopoverCaretPosition position)
{
    if (onTop(position)) {
        return PopoverCaretDirection::up;
    }
    if (onBottom(position)) {
        return PopoverCaretDirection::down;
    }
    // Whatever the three helpers do not list counts as right, so a new caret position has to be
    // added to its helper unless it belongs on that side.
    return onLeft(position) ? PopoverCaretDirection::left : PopoverCaretDirection::right;
}

// Uses the corners of a QRectF, whose right() and bottom() are exactly left + width and top +
// height. For up and a rect at (100, -16) of 16 by 16, the apex is (108, -16) and the base runs
// along y = 0.
QPolygonF caretTriangle(const QRectF &r, PopoverCaretDirection direction)
{
    switch (direction) {
    case PopoverCaretDirection::up:
        return QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()});
    case PopoverCaretDirection::down:
        return QPolygonF({QPointF(r.center().x(), r.bottom()), r.topLeft(), r.topRight()});
    case PopoverCaretDirection::left:
        return QPolygonF({QPointF(r.left(), r.center().y()), r.topRight(), r.bottomRight()});
    case PopoverCaretDirection::right:
        return QPolygonF({QPointF(r.right(), r.center().y()), r.bottomLeft(), r.topLeft()});
    }
    return {};
}

PopoverCaretGeometry caretGeometry(PopoverCaretPosition position, const QRectF &box, double shift)
{
    const PopoverCaretDirection direction = caretDirection(position);
    const bool shifted = position == PopoverCaretPosition::topLeft
        || position == PopoverCaretPosition::bottomLeft || position == PopoverCaretPosition::leftTop
        || position == PopoverCaretPosition::rightTop;
    // With a box at (0, 0) of 200 by 100, topLeft and a shift of 16, the centre moves from 100 to
    // 108: the slot spans x 100 to 116 and y -16 to 0, the fill x 102 to 114 and y -12 to 0.
    const double along = shifted ? shift / 2 : 0;
    const double s = borderTriangle;
    const double f = fillTriangle;
    PopoverCaretGeometry g {direction, {}, {}, {}};
    QRectF fill;
    switch (direction) {
    case PopoverCaretDirection::up:
    case PopoverCaretDirection::down: {
        const double cx = box.center().x() + along;
        const bool up = direction == PopoverCaretDirection::up;
        g.slot = QRectF(cx - s / 2, up ? box.top() - s : box.bottom(), s, s);
        fill = QRectF(cx - f / 2, up ? box.top() - f : box.bottom(), f, f);
        break;
    }
    case PopoverCaretDirection::left:
    case PopoverCaretDirection::right: {
        const double cy = box.center().y() + along;
        const bool left = direction == PopoverCaretDirection::left;
        g.slot = QRectF(left ? box.left() - s : box.right(), cy - s / 2, s, s);
        fill = QRectF(left ? box.left() - f : box.right(), cy - f / 2, f, f);
        break;
    }
    }
    g.border = caretTriangle(g.slot, direction);
    g.fill = caretTriangle(fill, direction);
    return g;
}

Popover::Popover(QWidget *content, PopoverCaretPosition caret, std::function<void()> onClickOutside,
    QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , content(content)
    , boxWidget(new PopoverBox(this))
    , caretWidget(new PopoverCaret(this))
    , caretCase(caret)
    , clickOutside(std::move(onClickOutside))
{
    if (content) {
        content->setParent(boxWidget);
    }
    // Tests the member, since the parameter has been moved from. With an action the popover
    // expands so that there is an area around the box to click; without one it keeps to its size
    // hint.
    setSizePolicy(clickOutside ? QSizePolicy::Expanding : QSizePolicy::Fixed,
        clickOutside ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    static_cast<PopoverBox *>(boxWidget)->restyle();
    relayout();
}

Popover &Popover::width(OverlayWidth width)
{
    widthCase = width;
    updateGeometry();
    relayout();
    return *this;
}

Popover &Popover::height(OverlayHeight height)
{
    heightCase = height;
    updateGeometry();
    relayout();
    return *this;
}

Popover &Popover::overflow(Overflow overflow)
{
    overflowCase = overflow;
    // Clipping decides both whether the box has a shadow and how much room shadowRoom() adds, so
    // the style, the size hint and the layout all have to follow.
    static_cast<PopoverBox *>(boxWidget)->restyle();
    updateGeometry();
    relayout();
    update();
    return *this;
}

Popover &Popover::caret(PopoverCaretPosition caret)
{
    caretCase = caret;
    updateGeometry();
    relayout();
    return *this;
}

QSizeF Popover::boxSize() const
{
    const double padding = theme().spacing().large;
    const QSize hint = content ? content->sizeHint().expandedTo(content->minimumSize()) : QSize();
    // The width has to be settled first, because wrapping content gets its height from it: with a
    // padding of 16 and a width of 192, the content is asked for its height at 160.
    const double w = HUI::width(widthCase, theme()).value_or(hint.width() + 2 * padding);
    double h = 0;
    if (auto fixed = HUI::height(heightCase, theme())) {
        h = *fixed;
    } else if (content) {
        const int inner = int(w - 2 * padding);
        h = (content->hasHeightForWidth() ? content->heightForWidth(inner) : hint.height())
            + 2 * padding;
    } else {
        h = 2 * padding;
    }
    return {w, h};
}

QSizeF Popover::boxAndCaretSize() const
{
    // The caret adds its 16 px only along the axis it points in: a 200 by 100 box with a caret on
    // top needs 200 by 116.
    QSizeF size = boxSize();
    const PopoverCaretDirection d = caretDirection(caretCase);
    if (d == PopoverCaretDirection::up || d == PopoverCaretDirection::down) {
        size.rheight() += borderTriangle;
    } else {
        size.rwidth() += borderTriangle;
    }
    return size;
}

QMargins Popover::shadowRoom() const
{
    // The box's shadow is drawn into this widget: without room it would be cut at its edges.
    return clipsOverflow() ? QMargins() : shadowMargins(theme().shadow.floating.small);
}

QSize Popover::sizeHint() const
{
    const QMargins room = shadowRoom();
    return boxAndCaretSize().toSize().grownBy(room);
}

QRectF Popover::boxRect() const
{
    const QSizeF box = boxSize();
    const QSizeF whole = boxAndCaretSize();
    const QRectF area = QRectF(rect()).marginsRemoved(QMarginsF(shadowRoom()));
    // The box and its caret, centred in the room given.
    QPointF origin(area.left() + (area.width() - whole.width()) / 2,
        area.top() + (area.height() - whole.height()) / 2);
    // A caret above or to the left comes before the box, so the box moves on by the caret's size;
    // below or to the right it takes the space left after the box. In an area of 200 by 116, a 200
    // by 100 box with a caret on top starts at (0, 16).
    switch (caretDirection(caretCase)) {
    case PopoverCaretDirection::up:
        origin.ry() += borderTriangle;
        break;
    case PopoverCaretDirection::left:
        origin.rx() += borderTriangle;
        break;
    default:
        break;
    }
    return QRectF(origin, box);
}

PopoverCaretGeometry Popover::caretShape() const
{
    return caretGeometry(caretCase, boxRect(), theme().spacing().large);
}

void Popover::relayout()
{
    const QRectF box = boxRect();
    boxWidget->setGeometry(box.toAlignedRect());
    if (content) {
        const double padding = theme().spacing().large;
        // The content is a child of the box, so its rectangle starts at the padding and not at the
        // box's position in the popover.
        content->setGeometry(
            QRectF(padding, padding, box.width() - 2 * padding, box.height() - 2 * padding)
                .toAlignedRect());
    }
    caretWidget->setGeometry(caretShape().slot.toAlignedRect());
    // toAlignedRect() rounds outwards, so at fractional positions the caret and the box can share
    // a line of pixels; the caret has to be on top there.
    caretWidget->raise();
}

void Popover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    pressedOutside = clickOutside && event->button() == Qt::LeftButton;
    // Without an action, or for another button, the press is left unaccepted and passes on to the
    // parent widget.
    event->setAccepted(pressedOutside);
}

void Popover::mouseReleaseEvent(QMouseEvent *event)
{
    // The action runs on release, and only if the press was taken here. The flag is cleared before
    // the call, so one press runs the action at most once.
    if (std::exchange(pressedOutside, false) && clickOutside) {
        event->accept();
        clickOutside();
        return;
    }
    event->ignore();
}

void Popover::themeChanged()
{
    // Padding and shadow margins come from the theme, so the size hint changes with it; the box
    // renews its own shadow and radius in its themeChanged().
    updateGeometry();
    relayout();
}

} // namespace HUI
