#pragma once

#include <QWidget>

#include <functional>
#include <optional>

namespace HUI {

// The three window buttons (close, minimize, maximize) for layouts that draw their own title
// bar: 12-point circles in fixed colours, centres 20 points apart, the first 12 points from the
// leading edge. A glyph shows only in the button under the pointer. A click runs the caller's
// action; the view never acts on a window itself.
class TrafficLights : public QWidget
{
    Q_OBJECT
public:
    enum class TrafficLightButton { close, minimize, maximize };

    explicit TrafficLights(std::function<void()> onClose = {},
        std::function<void()> onMinimize = {}, std::function<void()> onMaximize = {},
        QWidget *parent = nullptr);

    std::optional<TrafficLightButton> hoveredButton() const { return hovered; }
    QRectF circleRect(TrafficLightButton button) const;
    static QColor circleColor(TrafficLightButton button);
    static QColor glyphColor(TrafficLightButton button);
    static QString glyphSymbol(TrafficLightButton button);
    // The glyph's point size: 6 for close and minimize, 5 for maximize.
    static double glyphSize(TrafficLightButton button);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::optional<TrafficLightButton> buttonAt(const QPointF &point) const;
    void setHovered(std::optional<TrafficLightButton> button);

    std::function<void()> actions[3];
    std::optional<TrafficLightButton> hovered;
    std::optional<TrafficLightButton> pressedButton;
};

} // namespace HUI
