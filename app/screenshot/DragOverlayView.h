#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class ScreenshotSession;

// Laid over the editor's footer: a press in it that turns into a drag of more than 5 points
// drags the annotated screenshot out as a PNG file. It never takes clicks itself (the buttons
// below it get them); it watches the window's mouse events instead.
class DragOverlayView : public QWidget
{
    Q_OBJECT
public:
    explicit DragOverlayView(QWidget *parent = nullptr);
    ~DragOverlayView() override;

    void setManager(ScreenshotSession *session) { manager = session; }
    bool isDragging() const { return dragging; }
    std::optional<QPointF> mouseDownLocation() const { return downLocation; }

    // The drag's outcome; any drop action but IgnoreAction counts as accepted (file managers
    // answer a move under XDND).
    void draggingEnded(Qt::DropAction action);

signals:
    void dragFinished(Qt::DropAction action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleMonitoredEvent(QEvent *event);
    void startDrag(QPointF windowLocation);

    QPointer<ScreenshotSession> manager;
    bool dragging = false;
    std::optional<QPointF> downLocation;
};
