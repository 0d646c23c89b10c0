/*
 * Draws three round window buttons and turns clicks on them into the caller's callbacks. Painting
 * and hit testing both take their geometry from circleRect, so the drawn and the clickable places
 * cannot drift apart. Mouse moves and leaving the widget set the hovered button, which painting
 * reads to place the glyph. A press remembers its button, and the release runs the action only
 * when it ends on that same one.
 */
#include "HaldenKit/Components/TrafficLights.h"

#include "HaldenKit/Components/Icon.h"

#include <QMouseEvent>
#include <QPainter>

namespace HUI {

namespace {

constexpr double diameter = 12;
constexpr double spacing = 8;
constexpr double leadingPadding = 12;
// The symbol font's glyphs are drawn in an em box; this makes them as tall as a bold system
// glyph of the given point size.
constexpr double glyphScale = 1.5;

const TrafficLights::TrafficLightButton allButtons[] = {TrafficLights::TrafficLightButton::close,
    TrafficLights::TrafficLightButton::minimize, TrafficLights::TrafficLightButton::maximize};

} // namespace

// The callbacks are stored in the enum's order, because the release handler uses the enum value as
// the index into actions.
TrafficLights::TrafficLights(std::function<void()> onClose, std::function<void()> onMinimize,
    std::function<void()> onMaximize, QWidget *parent)
    : QWidget(parent), actions {std::move(onClose), std::move(onMinimize), std::move(onMaximize)}
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, Qt sends move events only while a mouse button is held, and plain hovering
    // would never show a glyph.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF TrafficLights::circleRect(TrafficLightButton button) const
{
    // The enum value is the column: close starts at 12, minimize at 12 + 20 = 32 and maximize at
    // 52.
    const double x = leadingPadding + int(button) * (diameter + spacing);
    return QRectF(x, (height() - diameter) / 2, diameter, diameter);
}

QColor TrafficLights::circleColor(TrafficLightButton button)
{
    switch (button) {
    case TrafficLightButton::close:
        return QColor::fromRgbF(1.0f, 0.38f, 0.33f);
    case TrafficLightButton::minimize:
        return QColor::fromRgbF(1.0f, 0.74f, 0.18f);
    case TrafficLightButton::maximize:
        return QColor::fromRgbF(0.16f, 0.79f, 0.28f);
    }
    return {};
}

QColor TrafficLights::glyphColor(TrafficLightButton button)
{
    switch (button) {
    case TrafficLightButton::close:
        return QColor::fromRgbF(0.5f, 0.1f, 0.1f);
    case TrafficLightButton::minimize:
        return QColor::fromRgbF(0.5f, 0.3f, 0.0f);
    case TrafficLightButton::maximize:
        return QColor::fromRgbF(0.0f, 0.3f, 0.0f);
    }
    return {};
}

QString TrafficLights::glyphSymbol(TrafficLightButton button)
{
    switch (button) {
    case TrafficLightButton::close:
        return QStringLiteral("xmark");
    case TrafficLightButton::minimize:
        return QStringLiteral("minus");
    case TrafficLightButton::maximize:
        return QStringLiteral("arrow.up.left.and.arrow.down.right");
    }
    return {};
}

double TrafficLights::glyphSize(TrafficLightButton button)
{
    return button == TrafficLightButton::maximize ? 5 : 6;
}

QSize TrafficLights::sizeHint() const
{
    // 12 + 36 + 16 = 64 wide: the last circle ends exactly at the right edge, with no padding
    // after it.
    return {int(leadingPadding + 3 * diameter + 2 * spacing), int(diameter)};
}

std::optional<TrafficLights::TrafficLightButton> TrafficLights::buttonAt(const QPointF &point) const
{
    for (TrafficLightButton button : allButtons) {
        // This tests the circle's bounding square, so its corners count as a hit, while the
        // 8-point gaps belong to no button.
        if (circleRect(button).contains(point)) {
            return button;
        }
    }
    return std::nullopt;
}

void TrafficLights::setHovered(std::optional<TrafficLightButton> button)
{
    // Move events come in quick succession; a repaint is worth it only when the button changes.
    if (hovered != button) {
        hovered = button;
        update();
    }
}

void TrafficLights::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (TrafficLightButton button : allButtons) {
        const QRectF circle = circleRect(button);
        painter.setPen(Qt::NoPen);
        painter.setBrush(circleColor(button));
        painter.drawEllipse(circle);
        // An empty hovered never equals a button, so no glyph is drawn then. The sizes come to 6 *
        // 1.5 = 9 and, for maximize, 7.5.
        if (hovered == button) {
            paintSymbol(painter, circle, glyphSymbol(button), glyphSize(button) * glyphScale,
                glyphColor(button));
        }
    }
}

void TrafficLights::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(buttonAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void TrafficLights::leaveEvent(QEvent *event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void TrafficLights::mousePressEvent(QMouseEvent *event)
{
    pressedButton = event->button() == Qt::LeftButton ? buttonAt(event->position()) : std::nullopt;
}

void TrafficLights::mouseReleaseEvent(QMouseEvent *event)
{
    const auto released = buttonAt(event->position());
    const auto pressed = pressedButton;
    // Cleared on any release before the action runs, so one press can start at most one action.
    pressedButton.reset();
    // Sliding off the button before letting go cancels the click. The check for a set pressed
    // matters because two empty values compare equal, as when both press and release miss the
    // circles.
    if (event->button() == Qt::LeftButton && pressed && pressed == released) {
        const auto &action = actions[int(*pressed)];
        // The callbacks are empty by default, and calling an empty std::function throws.
        if (action) {
            action();
        }
    }
}

} // namespace HUI
