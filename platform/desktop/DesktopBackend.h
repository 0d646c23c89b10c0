#pragma once

#include "platform/desktop/ClipboardControl.h"
#include "platform/desktop/KeyboardShortcut.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The window in front and the program that owns it.
struct FrontmostApplication
{
    quint32 window = 0;
    qint64 processId = 0;
    // The application's name as the desktop shows it: WM_CLASS class ("XTerm"), else the
    // executable's name.
    QString name {};
    QString wmClassInstance {};
    QString wmClassClass {};
    // Base name of /proc/<pid>/exe ("xterm"); empty when unknown.
    QString executableName {};
};

// A key with its modifiers, e.g. Ctrl+V: an X keysym and a mask of ShortcutKeyTable::x* bits.
struct KeyChord
{
    quint32 keysym = 0;
    quint16 modifiers = 0;
    QString text() const;
};

struct KeySendResult
{
    bool sent = false;
    // Why nothing was sent; empty when sent.
    QString failure;
};

// The focused element's selection as the accessibility bus reports it.
struct AccessibleSelection
{
    // False when no accessible element of the process has the keyboard focus (or no bus).
    bool answered = false;
    QString failure;
    int errorCode = 0;
    QString role;
    // Character offsets of the first selection; -1 when the element has none.
    int selectionStart = -1;
    int selectionEnd = -1;
    std::optional<QString> text;
};

// Other clients' reads of the data of a selection this program owns.
struct SelectionReads
{
    quint64 count = 0;
    // Clock::elapsedMs() of the last one.
    qint64 lastAtMs = 0;
};

enum class GrabResult { Grabbed, Taken, UnknownKey, Unavailable };

// What the app asks of the desktop, each reported on its own: a session can offer one and not
// another (a Wayland desktop may set the clipboard yet let nothing type into other programs).
enum class DesktopFacility { HotKeys, Paste, Clipboard, Selection, Capture };

struct FacilityStatus
{
    DesktopFacility facility = DesktopFacility::HotKeys;
    // Works fully on this session.
    bool works = false;
    // What works and what does not, or what the user can do about it; empty when it just works.
    QString text;
};

// "Hot keys", "Paste", … as the user reads them before a facility's text.
QString facilityTitle(DesktopFacility facility);

// The desktop facilities that hot keys, paste and selected-text capture need. One backend per
// kind of session, chosen at run time; TAVRIN_DESKTOP_BACKEND=x11|wayland|none forces one.
class DesktopBackend : public QObject
{
    Q_OBJECT
public:
    static DesktopBackend &shared();
    // Tests only; nullptr goes back to the backend chosen for the session.
    static void setShared(DesktopBackend *backend);
    static std::unique_ptr<DesktopBackend> create();

    virtual QString name() const = 0;
    virtual bool isAvailable() const = 0;
    // Why the backend cannot do its work ("no X11 display", …); empty when it can. A backend
    // that works in part names each facility that does not, one line each.
    virtual QString unavailableReason() const = 0;

    // One entry per facility, in DesktopFacility's order. By default every facility shares
    // isAvailable() and unavailableReason().
    virtual std::vector<FacilityStatus> facilities() const;
    // Why the facility does not work, and what to do; empty when it works.
    QString facilityReason(DesktopFacility facility) const;
    // True when nothing here can type into the application in front and nothing the user
    // grants would change that: pasted text stays on the clipboard for Ctrl+V.
    virtual bool pasteLeftToUser() const { return false; }
    // True when the desktop's own keyboard settings own the global bindings (Wayland): the
    // user binds Tavrin's command-line actions there.
    virtual bool desktopOwnsHotKeys() const { return false; }

    // The counterpart of Accessibility trust: synthetic keys reach other applications.
    virtual bool canSynthesizeKeys() const = 0;
    virtual bool canCaptureScreen() = 0;

    // Grabs the shortcut for every lock-key state; hotKeyReleased(id) follows each release.
    virtual GrabResult grabHotKey(int id, const KeyboardShortcut &shortcut) = 0;
    virtual void ungrabHotKey(int id) = 0;
    // The hot key's stable name and what it does, for a desktop that lists the bindings it
    // keeps for the app (a Wayland desktop's global shortcuts).
    virtual void describeHotKey(int id, const QString &name, const QString &description) { }
    // The keys the desktop binds the hot key to, in the desktop's words ("Ctrl+Alt+Space"), where
    // the desktop keeps the binding and says; empty otherwise.
    virtual QString desktopBinding(int id) const { return {}; }

    // The application of the window that holds the focus; none when no window on screen does
    // (the one the window manager still names may have been hidden since).
    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
    // Asks the window manager to bring the application's window to the front.
    virtual bool activate(const FrontmostApplication &application) = 0;

    // Waits (up to 2 s) until no modifier key is held, then presses and releases the chord.
    virtual QCoro::Task<KeySendResult> sendKeyChord(KeyChord chord) = 0;

    // True when PRIMARY is owned by the same client as the application's window.
    virtual bool primarySelectionBelongsTo(const FrontmostApplication &application) = 0;

    virtual QCoro::Task<AccessibleSelection> accessibleSelection(qint64 processId) = 0;

    // The server time of the last hot-key release, 0 when none (or no server clock). A window
    // shown for the key carries it, so focus-stealing prevention lets it take the focus.
    virtual quint32 lastHotKeyTime() const { return 0; }

    // The reads of our CLIPBOARD and PRIMARY by other programs so far; none when they cannot be
    // seen. A paste's target reads some time after the keys, later still on a loaded machine.
    virtual std::optional<SelectionReads> selectionReads() const { return std::nullopt; }

    // The session's clipboard where the backend reaches it without a focused window of ours;
    // nullptr leaves it to QClipboard.
    virtual ClipboardControl *clipboardControl() { return nullptr; }

signals:
    void hotKeyReleased(int id);
    // The desktop's active window changed (to any window, this program's too).
    void activeWindowChanged();
    // A probe of the session answered: facilities() may say something else now.
    void facilitiesChanged();
    // Grabs made before may come out otherwise now (the desktop bound or refused them): they
    // are worth making again.
    void hotKeyGrabsChanged();
};
