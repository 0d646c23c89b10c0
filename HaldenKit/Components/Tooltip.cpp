/*
 * Shows a text bubble beside an anchor widget by filtering the anchor's events. Hover or keyboard
 * focus starts a single-shot timer, whose timeout calls show(); this builds a new bubble, places
 * it with tooltipFrame and puts it in the nearest portal container or else the window. Focus loss,
 * a mouse press, Escape or the anchor hiding ends in hide(), which also cancels a pending wait.
 * The text is set on the anchor as accessible name or description too, so it is available without
 * the bubble.
 */
#include "HaldenKit/Components/Tooltip.h"

#include "HaldenKit/Components/PortalContainer.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/ShadowUnderlay.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ThemeClient.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <utility>

namespace HUI {

namespace {

// Both paddings are used for measuring in tooltipBubbleSize and for drawing in the bubble's
// paintEvent; the two must agree or the text wraps differently from its measured size.
constexpr double verticalPadding = 4;
constexpr double horizontalPadding = 8;
constexpr double maxWidth = 250;
constexpr double tooltipOffset = 8;

QFont bubbleFont(const Theme &theme)
{
    return theme.typography().bodySmall().font();
}

class TooltipBubble
    : public QWidget
    , public ThemeClient
{
public:
    explicit TooltipBubble(const QString &text)
        : QWidget(nullptr), ThemeClient(this), text(text), underlay(new ShadowUnderlay(this))
    {
        // The bubble lets the mouse through, so lying under the pointer it does not take the hover
        // from the anchor.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        restyle();
    }

protected:
    void themeChanged() override { restyle(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const auto &tokens = theme().components.tooltip;
        Surface {tokens.bgColor, Color::clear(), 0, theme().size().borderRadius.medium}.paint(
            painter, rect());
        painter.setPen(tokens.fgColor.toQColor());
        painter.setFont(bubbleFont(theme()));
        painter.drawText(QRectF(rect()).adjusted(horizontalPadding, verticalPadding,
                             -horizontalPadding, -verticalPadding),
            Qt::AlignCenter | Qt::TextWordWrap, text);
    }

private:
    // The underlay keeps its own shadow and radius, so they are handed over again on a theme
    // change; paintEvent reads its colours from the theme itself.
    void restyle()
    {
        underlay->shadow(theme().shadow.floating.small).radius(theme().size().borderRadius.medium);
    }

    QString text;
    ShadowUnderlay *underlay;
};

} // namespace

int milliseconds(TooltipDelay delay)
{
    switch (delay) {
    case TooltipDelay::short_:
        return 50;
    case TooltipDelay::medium:
        return 400;
    case TooltipDelay::long_:
        break;
    }
    return 1200;
}

// Corner directions line up with an anchor edge, inset by half the offset, and extend away from
// it. For an anchor at (100, 50) of 40 by 20 and a bubble of 60 by 24, s gives (90, 78), ne gives
// (104, 18) and sw gives (76, 78).
QRectF tooltipFrame(const QRectF &a, const QSizeF &b, TooltipDirection direction)
{
    const double o = tooltipOffset;
    const double d = tooltipOffset / 2;
    const double centredX = a.center().x() - b.width() / 2;
    const double centredY = a.center().y() - b.height() / 2;
    const double above = a.top() - o - b.height();
    const double below = a.bottom() + o;
    switch (direction) {
    case TooltipDirection::n:
        return {QPointF(centredX, above), b};
    case TooltipDirection::ne:
        return {QPointF(a.left() + d, above), b};
    case TooltipDirection::e:
        return {QPointF(a.right() + o, centredY), b};
    case TooltipDirection::se:
        return {QPointF(a.left() + d, below), b};
    case TooltipDirection::s:
        return {QPointF(centredX, below), b};
    case TooltipDirection::sw:
        return {QPointF(a.right() - d - b.width(), below), b};
    case TooltipDirection::w:
        return {QPointF(a.left() - o - b.width(), centredY), b};
    case TooltipDirection::nw:
        return {QPointF(a.right() - d - b.width(), above), b};
    }
    return {QPointF(centredX, below), b};
}

// The text wraps within 250 - 16 = 234. A single word too long to break can measure wider, so the
// width is capped there. A text 100.3 wide gives 101 + 16 = 117.
QSizeF tooltipBubbleSize(const Theme &theme, const QString &text)
{
    const QFontMetricsF metrics(bubbleFont(theme));
    const double inner = maxWidth - 2 * horizontalPadding;
    const QRectF lines
        = metrics.boundingRect(QRectF(0, 0, inner, 1e6), Qt::AlignCenter | Qt::TextWordWrap, text);
    return {std::ceil(std::min(inner, lines.width())) + 2 * horizontalPadding,
        std::ceil(lines.height()) + 2 * verticalPadding};
}

// The anchor becomes the parent, so the tooltip is destroyed along with it.
Tooltip::Tooltip(QWidget *anchor, const QString &text, TooltipType type)
    : QObject(anchor), anchor(anchor), content(text), typeCase(type), wait(new QTimer(this))
{
    wait->setSingleShot(true);
    connect(wait, &QTimer::timeout, this, [this] { show(); });
    anchor->installEventFilter(this);
    anchor->setAttribute(Qt::WA_Hover);
    // One tooltip: the bubble, never the toolkit's own beside it.
    anchor->setToolTip(QString());
    updateAccessibility();
}

// The bubble is a child of its host and not of the tooltip, so it has to be taken down here.
// hide() does not use the anchor, which may itself be in destruction.
Tooltip::~Tooltip()
{
    hide();
}

Tooltip &Tooltip::direction(TooltipDirection direction)
{
    directionCase = direction;
    return *this;
}

Tooltip &Tooltip::delay(TooltipDelay delay)
{
    delayCase = delay;
    return *this;
}

void Tooltip::setText(const QString &text)
{
    content = text;
    updateAccessibility();
    // Size and place are worked out in show(), so an open bubble is replaced. A tooltip still
    // waiting needs nothing, as show() reads the text when the timer fires.
    if (isShown()) {
        hide();
        show();
    }
}

// Also false for a bubble that exists but has been hidden, which is why show() clears the old one
// before making another.
bool Tooltip::isShown() const
{
    return bubbleWidget && bubbleWidget->isVisible();
}

void Tooltip::updateAccessibility()
{
    if (typeCase == TooltipType::label) {
        anchor->setAccessibleName(content);
    } else {
        anchor->setAccessibleDescription(content);
    }
}

void Tooltip::show()
{
    if (!anchor || !anchor->isVisible() || isShown()) {
        return;
    }
    // A bubble its container dropped (the window lost the focus) goes first.
    hide();
    PortalContainerView *view = PortalContainerView::nearest(anchor);
    QWidget *host = view ? static_cast<QWidget *>(view) : anchor->window();
    const Theme &theme = themeFor(anchor);
    auto *bubble = new TooltipBubble(content);
    bubbleWidget = bubble;
    // mapTo() needs the host to be an ancestor of the anchor; the frame is then in the host's
    // coordinates.
    const QRectF anchorRect(anchor->mapTo(host, QPoint()), anchor->size());
    QRectF frame = tooltipFrame(anchorRect, tooltipBubbleSize(theme, content), directionCase);
    // Kept inside the window.
    frame.moveLeft(std::clamp(frame.left(), 0.0, std::max(0.0, host->width() - frame.width())));
    // The inner maximum keeps the upper bound from dropping below 0, which std::clamp does not
    // allow; a bubble larger than the host starts at 0. In a host 300 wide, a bubble of 117 starts
    // at 183 at the most.
    frame.moveTop(std::clamp(frame.top(), 0.0, std::max(0.0, host->height() - frame.height())));
    bubble->setGeometry(frame.toAlignedRect());
    if (view) {
        view->container()->addContent(bubble, entryId);
    } else {
        bubble->setParent(host);
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        bubble->show();
        bubble->raise();
    }
}

void Tooltip::hide()
{
    // Comes before the check for a bubble, so a wait that has not yet fired is cancelled too.
    wait->stop();
    const QPointer<QWidget> bubble = std::exchange(bubbleWidget, nullptr);
    if (!bubble) {
        return;
    }
    if (PortalContainerView *view = PortalContainerView::nearest(bubble)) {
        // The entry is removed only while it still holds this bubble, so other content under the
        // id is left alone.
        if (view->container()->content(entryId) == bubble) {
            view->container()->removeContent(entryId);
        }
    }
    // Gone from sight now, deleted later: the anchor's hide comes while Qt walks the container
    // view's children to hide them (its window closing or being destroyed), and a sibling
    // deleted under that walk is used after it was freed.
    bubble->hide();
    bubble->deleteLater();
}

bool Tooltip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != anchor) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Enter:
        // Every entry waits the whole delay again.
        wait->start(milliseconds(delayCase));
        break;
    case QEvent::Leave:
        // While the anchor has the focus an open bubble stays when the pointer leaves; only a
        // pending wait is dropped.
        if (!anchor->hasFocus()) {
            hide();
        } else {
            wait->stop();
        }
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus gained by a mouse click is left out, so the press that hides the bubble does not
        // start a new wait. Plain setFocus() calls arrive as OtherFocusReason and do count.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason) {
            wait->start(milliseconds(delayCase));
        }
        break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
        hide();
        break;
    case QEvent::KeyPress:
        // Escape is consumed only when there is a bubble or a wait to end; otherwise it goes on to
        // the anchor.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && (isShown() || wait->isActive())) {
            hide();
            return true;
        }
        break;
    case QEvent::ToolTip:
        // Swallowed so that Qt's own tooltip stays away even if a tooltip text is set on the
        // anchor later.
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The anchor owns the result, so the caller may ignore the returned pointer.
Tooltip *withTooltip(QWidget *anchor, const QString &text, TooltipDirection direction,
    TooltipType type, TooltipDelay delay)
{
    auto *tooltip = new Tooltip(anchor, text, type);
    tooltip->direction(direction).delay(delay);
    return tooltip;
}

TooltipV1::TooltipV1(QWidget *anchor, const QString &text, TooltipDirection direction)
    : QObject(anchor), inner(new Tooltip(anchor, text, TooltipType::description))
{
    inner->direction(direction).delay(TooltipDelay::medium);
}

TooltipV1 &TooltipV1::align(TooltipAlign align)
{
    alignCase = align;
    return *this;
}

TooltipV1 &TooltipV1::wrap(bool wrap)
{
    wrapText = wrap;
    return *this;
}

// Even without the delay the bubble waits the 50 ms of short_; otherwise it is 400 ms.
TooltipV1 &TooltipV1::noDelay(bool noDelay)
{
    inner->delay(noDelay ? TooltipDelay::short_ : TooltipDelay::medium);
    return *this;
}

} // namespace HUI
