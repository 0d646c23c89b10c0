#pragma once

#include <QAbstractNativeEventFilter>

// Qt's xcb plugin waits 100 ms after a FocusOut before it counts its window as inactive, in case
// a FocusIn follows. A window hidden and shown again inside that wait (the omnibar closed by
// Escape and opened by its hot key at once) gets the FocusIn while Qt still names it as the
// focus window, so Qt changes nothing: the widgets, which were deactivated by the hide, get no
// WindowActivate and no FocusIn, no focus ring shows and a screen reader hears nothing. Seen on
// Qt's own connection, such a FocusIn activates the window's widget.
class ActivationMend final : public QAbstractNativeEventFilter
{
public:
    // Once per application; nothing happens off the xcb platform.
    static void install();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
};
