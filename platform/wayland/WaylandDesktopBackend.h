#pragma once

#include "platform/desktop/DesktopBackend.h"
#include "platform/wayland/WaylandFacilities.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>
#include <QTimer>

class GlobalShortcutsPortal;
class WaylandConnection;
class KWinScreenShot;
class RemoteDesktopPortal;
class ScreenshotPortal;
class WaylandDataControl;
class WaylandScreenCapture;
class WaylandVirtualKeyboard;

// A Wayland session. What the compositor and the desktop portal offer is probed at start, each
// facility on its own; hot keys come through the desktop portal's global shortcuts where it has
// them, and through XWayland's X server besides (those fire only while an X11 window has the
// focus). On wlroots compositors a virtual keyboard types the paste keys, elsewhere the desktop
// portal's remote-desktop keyboard (KDE) where it is granted; data-control sets the clipboard
// beside either. Where nothing types, pasted text is left on the clipboard.
class WaylandDesktopBackend final : public DesktopBackend
{
    Q_OBJECT
public:
    struct Options
    {
        // The session bus, or the one TAVRIN_PORTAL_BUS names (tests).
        QDBusConnection bus = portalBus();
        // Empty takes WAYLAND_DISPLAY.
        QString waylandSocket;
        QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        // Try XWayland's X server (DISPLAY) for hot keys.
        bool useXWayland = !qEnvironmentVariableIsEmpty("DISPLAY");
        int portalTimeoutMs = 5000;
        // How long the user has to answer the desktop's question before a portal screenshot.
        int screenshotTimeoutMs = 120000;
        // Make the screencopy source the app's shared capture source once it can copy.
        bool installCapture = true;
    };

    WaylandDesktopBackend();
    explicit WaylandDesktopBackend(Options options);
    ~WaylandDesktopBackend() override;

    static QDBusConnection portalBus();

    QString name() const override { return QStringLiteral("wayland"); }
    // Something works: hot keys through the portal or XWayland. The facilities say what does
    // not.
    bool isAvailable() const override;
    QString unavailableReason() const override;
    std::vector<FacilityStatus> facilities() const override;
    bool pasteLeftToUser() const override;
    bool desktopOwnsHotKeys() const override { return true; }
    bool canSynthesizeKeys() const override;
    bool canCaptureScreen() override;

    GrabResult grabHotKey(int id, const KeyboardShortcut &shortcut) override;
    void ungrabHotKey(int id) override;
    void describeHotKey(int id, const QString &name, const QString &description) override;
    QString desktopBinding(int id) const override;
    std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
    bool activate(const FrontmostApplication &application) override { return false; }
    QCoro::Task<KeySendResult> sendKeyChord(KeyChord chord) override;
    bool primarySelectionBelongsTo(const FrontmostApplication &application) override
    {
        return false;
    }
    QCoro::Task<AccessibleSelection> accessibleSelection(qint64 processId) override;
    quint32 lastHotKeyTime() const override;
    ClipboardControl *clipboardControl() override;
    std::optional<SelectionReads> selectionReads() const override;

    // Both probes have answered (or timed out).
    bool probed() const;
    const WaylandSessionProbe &probe() const { return found; }
    const GlobalShortcutsPortal &globalShortcuts() const { return *shortcuts; }
    ScreenshotPortal &screenshots() { return *screenshotPortal; }

private:
    struct PortalHotKey
    {
        QString name;
        QString description;
        std::optional<KeyboardShortcut> keys;
        // Grabbed now; an ungrabbed key stays bound at the desktop yet fires nothing.
        bool active = false;
    };
    void takeAnswers();
    bool usesDataControl() const;
    bool typesKeys() const;
    void installCaptureSource();
    bool portalMayServe() const;
    void bindPortalKeys();
    int portalHotKey(const QString &name) const;

    WaylandSessionProbe found;
    WaylandRegistryProbe *registry = nullptr;
    DesktopPortalProbe *portal = nullptr;
    std::unique_ptr<DesktopBackend> x11;
    WaylandConnection *wayland = nullptr;
    WaylandVirtualKeyboard *keyboard = nullptr;
    WaylandDataControl *dataControl = nullptr;
    WaylandScreenCapture *capture = nullptr;
    RemoteDesktopPortal *remoteDesktop = nullptr;
    KWinScreenShot *kwinScreenShot = nullptr;
    ScreenshotPortal *screenshotPortal = nullptr;
    int portalTimeoutMs = 5000;
    bool installsCapture = true;
    GlobalShortcutsPortal *shortcuts = nullptr;
    QHash<int, PortalHotKey> portalKeys;
    // Activated and not yet deactivated: the release fires only after the desktop's press.
    QSet<int> portalPressed;
    // Grabs made in one go are bound in one session.
    QTimer portalRebind;
};
