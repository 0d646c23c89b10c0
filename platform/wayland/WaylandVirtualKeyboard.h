#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <QElapsedTimer>
#include <QObject>

#include <vector>

class WaylandConnection;
struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

// Keys typed into the focused Wayland client through the compositor's virtual keyboard
// (wlroots). One keyboard for the app's life, its keymap uploaded once when it is created:
// keys sent right after a new keyboard appears are lost (about 200 ms on sway 1.7), so a
// keyboard per paste would drop the paste.
class WaylandVirtualKeyboard : public QObject
{
    Q_OBJECT
public:
    // The keyboard is created as soon as the connection has listed the globals.
    explicit WaylandVirtualKeyboard(WaylandConnection &connection, QObject *parent = nullptr);
    ~WaylandVirtualKeyboard() override;

    bool isReady() const;
    // Ready, or known not to be.
    bool settled() const { return state != State::Waiting; }
    // Why no keys can be typed; empty when ready.
    QString failure() const;

    // Presses and releases the chord; answers once the compositor has handled the keys.
    QCoro::Task<KeySendResult> send(KeyChord chord);

signals:
    // Ready, or gone.
    void changed();

private:
    void create();
    void fail(const QString &why);
    std::vector<quint32> keycodes(quint32 keysym) const;
    void key(quint32 keycode, bool pressed);

    WaylandConnection &connection;
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *manager = nullptr;
    zwp_virtual_keyboard_v1 *keyboard = nullptr;
    xkb_context *context = nullptr;
    xkb_keymap *keymap = nullptr;
    QElapsedTimer sinceCreated;
    QElapsedTimer clock;
    enum class State { Waiting, Ready, Failed };
    // Ready only once the compositor has taken the binding without a protocol error.
    State state = State::Waiting;
    QString reason = QStringLiteral("the compositor has not answered yet");
};
