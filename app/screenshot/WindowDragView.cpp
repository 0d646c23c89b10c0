/*
 * Moves the parent window by a left-button drag, handing the job to the window system when
 * startSystemMove() succeeds and otherwise shifting the window on each mouse move.
 */
#include "app/screenshot/WindowDragView.h"

#include <QMouseEvent>
#include <QWindow>

WindowDragView::WindowDragView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WindowDragView"));
}

void WindowDragView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        // With no location stored, mouseMoveEvent() does nothing, so the window isn't moved twice.
        initialLocation.reset();
        return;
    }
    initialLocation = event->globalPosition();
}

void WindowDragView::mouseMoveEvent(QMouseEvent *event)
{
    if (!initialLocation) {
        return;
    }
    const QPointF travel = event->globalPosition() - *initialLocation;
    window()->move(window()->pos() + travel.toPoint());
    // Travel is counted from the last event; keeping the press position would add the same
    // distance again on each move.
    initialLocation = event->globalPosition();
}

void WindowDragView::mouseReleaseEvent(QMouseEvent *)
{
    initialLocation.reset();
}
