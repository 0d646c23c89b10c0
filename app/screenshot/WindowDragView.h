#pragma once

#include <QWidget>

#include <optional>

// A strip that moves its window when dragged: the editor window has no title bar. The window
// manager moves it where it can (startSystemMove); elsewhere the window follows the mouse's
// travel by hand.
class WindowDragView : public QWidget
{
    Q_OBJECT
public:
    explicit WindowDragView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The press position in global coordinates while a hand-made move is in progress.
    std::optional<QPointF> initialLocation;
};
