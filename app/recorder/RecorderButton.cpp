/*
 * Paints a round icon button and tracks the pointer over it. configure and setVariant store what
 * to show and ask for a repaint; paintEvent then derives the colours from the variant and the
 * enabled, pressed and hover state, and draws the circle with the chosen content on it. While the
 * content is a spinner, an animation feeds the rotation angle and asks for a repaint at each
 * value. Hover changes are also signalled to listeners, and the modifiers of a mouse release are
 * kept for whoever handles the click.
 */
#include "app/recorder/RecorderButton.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr double iconPixelSize = 16;
constexpr double stopSide = 10;
constexpr double stopRadius = 3;
constexpr double spinnerSide = 16;
constexpr double spinnerLineWidth = 2.5;
constexpr int spinnerTurnMs = 800;

} // namespace

RecorderButton::RecorderButton(QWidget *parent) : QAbstractButton(parent), ThemeClient(this)
{
    setAttribute(Qt::WA_Hover);
    // Without a focus policy, clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void RecorderButton::configure(Content content, const QString &symbolName, const QString &ariaLabel,
    HUI::ButtonVariant variant)
{
    kind = content;
    symbol = symbolName;
    buttonVariant = variant;
    setAccessibleName(ariaLabel);
    setToolTip({});
    updateSpinner();
    update();
}

void RecorderButton::setVariant(HUI::ButtonVariant variant)
{
    if (buttonVariant != variant) {
        buttonVariant = variant;
        update();
    }
}

QSize RecorderButton::sizeHint() const
{
    const int side = qRound(theme().size().control.medium.size);
    return {side, side};
}

// Keeps an animation only while the spinner shows. spin is a QPointer, so the delete clears it and
// the next spinner builds a new one. start does nothing on a running animation, so configuring a
// spinner twice does not jerk it back to 0 degrees.
void RecorderButton::updateSpinner()
{
    if (kind != Content::spinner) {
        if (spin) {
            spin->stop();
            delete spin;
        }
        return;
    }
    if (!spin) {
        // Purely visual and endless, so it runs on wall time rather than the app's clock.
        spin = new QVariantAnimation(this);
        spin->setStartValue(0.0);
        spin->setEndValue(360.0);
        spin->setDuration(spinnerTurnMs);
        spin->setLoopCount(-1);
        connect(spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            rotation = value.toDouble();
            update();
        });
    }
    spin->start();
}

void RecorderButton::paintEvent(QPaintEvent *)
{
    const Theme &t = theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HUI::InteractionState state
        = HUI::interactionState(isEnabled(), isDown(), hovered || underMouse());
    const HUI::ButtonColors colors = HUI::buttonColors(t, buttonVariant, state);

    const double border = t.size().borderWidth.thin;
    // The pen is centred on the path, so half the border is taken off each side to keep the stroke
    // inside the widget: 32 wide with a border of 1 gives an ellipse from 0.5 to 31.5.
    const QRectF circle = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addEllipse(circle);
    painter.setPen(QPen(colors.border.toQColor(), border));
    painter.setBrush(colors.background.toQColor());
    painter.drawPath(shape);

    const QRectF box = rect();
    switch (kind) {
    case Content::symbol:
        HUI::paintSymbol(painter, box, symbol, iconPixelSize, colors.foreground.toQColor());
        break;
    case Content::stopSquare: {
        const QColor fill = (hovered ? t.fgColor.onEmphasis : t.fgColor.default_).toQColor();
        QRectF square(0, 0, stopSide, stopSide);
        square.moveCenter(box.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(square, stopRadius, stopRadius);
        break;
    }
    case Content::spinner: {
        QRectF frame(0, 0, spinnerSide, spinnerSide);
        frame.moveCenter(box.center());
        const double inset = spinnerLineWidth / 2;
        const QRectF arc = frame.adjusted(inset, inset, -inset, -inset);
        // Moving the centre to the origin and back makes the arc turn about its own middle.
        painter.translate(frame.center());
        painter.rotate(rotation);
        painter.translate(-frame.center());
        QPen pen(t.fgColor.default_.toQColor(), spinnerLineWidth);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // From the three o'clock position, 70 % of the way round, clockwise on screen.
        painter.drawArc(arc, 0, -qRound(0.7 * 360 * 16));
        break;
    }
    }
}

void RecorderButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (!hovered) {
        hovered = true;
        update();
        emit hoverChanged(true);
    }
}

void RecorderButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (hovered) {
        hovered = false;
        update();
        emit hoverChanged(false);
    }
}

void RecorderButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Stored before the base handler runs, because that one emits clicked and its slots may read
    // clickModifiers.
    modifiersAtClick = event->modifiers();
    QAbstractButton::mouseReleaseEvent(event);
}
