#include "platform/x11/ActivationMend.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

void activateIfStale(QWidget *widget)
{
    if (!widget->isVisible() || QApplication::activePopupWidget()) {
        return;
    }
    // A focus new to the window Qt activates by itself; only a FocusIn that found Qt still
    // naming the window, its widget deactivated by the hide, is left to mend.
    if (QGuiApplication::focusWindow() == widget->windowHandle()
        && QApplication::activeWindow() != widget) {
        QApplication::setActiveWindow(widget);
    }
}

} // namespace

void ActivationMend::install()
{
    static ActivationMend *mend = nullptr;
    if (mend || !qApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    mend = new ActivationMend;
    qApp->installNativeEventFilter(mend);
}

bool ActivationMend::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_FOCUS_IN) {
        return false;
    }
    const auto *focus = static_cast<const xcb_focus_in_event_t *>(message);
    // Qt ignores these too: the pointer is over the window, the focus is elsewhere.
    if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) {
        return false;
    }
    QWidget *widget = QWidget::find(WId(focus->event));
    if (!widget || !widget->isWindow()) {
        return false;
    }
    // After Qt has handled the event: a focus new to the window is then already Qt's.
    QTimer::singleShot(0, widget, [widget] { activateIfStale(widget); });
    return false;
}
