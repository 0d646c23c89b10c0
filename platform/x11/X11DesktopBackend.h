#pragma once

#include "platform/desktop/DesktopBackend.h"

#include <QHash>

#include <memory>

#include <vector>

class QSocketNotifier;
class SelectionReadWatch;
struct xcb_connection_t;
struct _XCBKeySymbols;

// Hot keys, synthetic keys, the active window and PRIMARY on an X11 session. It keeps a
// connection of its own instead of filtering Qt's: it then works in programs without a GUI
// platform (offscreen tests, the core application), and grab errors checked with a round trip
// never reach Qt's error handler.
class X11DesktopBackend final : public DesktopBackend
{
    Q_OBJECT
public:
    X11DesktopBackend();
    ~X11DesktopBackend() override;

    QString name() const override { return QStringLiteral("x11"); }
    bool isAvailable() const override { return connection != nullptr; }
    QString unavailableReason() const override { return reason; }
    bool canSynthesizeKeys() const override { return connection && hasXTest; }
    bool canCaptureScreen() override;

    GrabResult grabHotKey(int id, const KeyboardShortcut &shortcut) override;
    void ungrabHotKey(int id) override;

    std::optional<FrontmostApplication> frontmostApplication() override;
    bool activate(const FrontmostApplication &application) override;

    QCoro::Task<KeySendResult> sendKeyChord(KeyChord chord) override;

    bool primarySelectionBelongsTo(const FrontmostApplication &application) override;

    QCoro::Task<AccessibleSelection> accessibleSelection(qint64 processId) override;

    quint32 lastHotKeyTime() const override { return hotKeyTime; }

    std::optional<SelectionReads> selectionReads() const override;

    // True while any Shift, Ctrl, Alt or Super key is down.
    bool modifiersHeld();

private:
    struct Grab
    {
        quint8 keycode;
        quint16 modifiers;
    };

    void readEvents();
    void scheduleRead();
    void handle(void *genericEvent);
    void updateModifierMap();
    quint32 atom(const char *name);
    QByteArray property(quint32 window, quint32 property, quint32 type);
    std::vector<quint8> keycodes(quint32 keysym);
    bool fakeKeys(const std::vector<std::pair<quint8, bool>> &events, QString *failure);

    xcb_connection_t *connection = nullptr;
    QString reason;
    quint32 root = 0;
    bool hasXTest = false;
    _XCBKeySymbols *keySymbols = nullptr;
    QSocketNotifier *notifier = nullptr;
    quint16 numLockMask = 0x10; // Mod2 until the modifier map says otherwise
    quint16 capsLockMask = 0x02;
    std::vector<quint8> modifierKeycodes;
    QHash<int, std::vector<Grab>> grabs;
    // keycode → id of the grab that its press matched, until its release
    QHash<quint8, int> pressed;
    QHash<QByteArray, quint32> atoms;
    quint32 hotKeyTime = 0;
    quint32 activeWindowAtom = 0;
    std::unique_ptr<SelectionReadWatch> readWatch;
};
