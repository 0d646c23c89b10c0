#include "platform/wayland/WaylandDesktopBackend.h"

#include "platform/core/Log.h"
#include "platform/desktop/AtspiSelectionReader.h"
#include "platform/wayland/GlobalShortcutsPortal.h"
#include "platform/wayland/KWinScreenShot.h"
#include "platform/wayland/RemoteDesktopPortal.h"
#include "platform/wayland/ScreenshotPortal.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandDataControl.h"
#include "platform/wayland/WaylandScreenCapture.h"
#include "platform/wayland/WaylandVirtualKeyboard.h"
#include "platform/x11/X11DesktopBackend.h"

#include <QCoro/QCoroSignal>

#include <chrono>

namespace {

// The compositor's answer to a sync, as a signal a coroutine can await.
class CompositorCaughtUp : public QObject
{
    Q_OBJECT
signals:
    void done();
};

QString portalLog(const PortalInterface &portal)
{
    switch (portal.answer) {
    case PortalInterface::Answer::Asking:
        return QStringLiteral("asking");
    case PortalInterface::Answer::NoPortal:
        return QStringLiteral("no portal");
    case PortalInterface::Answer::Missing:
        return QStringLiteral("missing");
    case PortalInterface::Answer::Refused:
        return QStringLiteral("refused");
    case PortalInterface::Answer::NotAnswering:
        return QStringLiteral("not answering");
    case PortalInterface::Answer::Offered:
        return QStringLiteral("version ") + QString::number(portal.version);
    }
    return {};
}

QString sessionLog(const GlobalShortcutsPortal &portal)
{
    switch (portal.state()) {
    case GlobalShortcutsPortal::State::Idle:
    case GlobalShortcutsPortal::State::Binding:
        return QStringLiteral("binding");
    case GlobalShortcutsPortal::State::Bound:
        return QString::number(portal.triggers().size()) + QStringLiteral(" bound");
    case GlobalShortcutsPortal::State::NoPortal:
        return QStringLiteral("no portal (") + portal.failure() + QLatin1Char(')');
    case GlobalShortcutsPortal::State::Missing:
        return QStringLiteral("missing (") + portal.failure() + QLatin1Char(')');
    case GlobalShortcutsPortal::State::Refused:
        return QStringLiteral("refused (") + portal.failure() + QLatin1Char(')');
    case GlobalShortcutsPortal::State::NotAnswering:
        return QStringLiteral("not answering (") + portal.failure() + QLatin1Char(')');
    }
    return {};
}

} // namespace

QDBusConnection WaylandDesktopBackend::portalBus()
{
    const QString address = qEnvironmentVariable("TAVRIN_PORTAL_BUS");
    if (address.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    return QDBusConnection::connectToBus(address, QStringLiteral("tavrin-portal-bus"));
}

WaylandDesktopBackend::WaylandDesktopBackend() : WaylandDesktopBackend(Options {})
{
}

WaylandDesktopBackend::WaylandDesktopBackend(Options options)
{
    found.desktop = options.desktop;
    if (options.useXWayland) {
        auto xwayland = std::make_unique<X11DesktopBackend>();
        if (xwayland->isAvailable()) {
            connect(xwayland.get(), &DesktopBackend::hotKeyReleased, this,
                &DesktopBackend::hotKeyReleased);
            x11 = std::move(xwayland);
            found.xwayland = true;
        }
    }
    registry = new WaylandRegistryProbe(this);
    connect(registry, &WaylandRegistryProbe::done, this, &WaylandDesktopBackend::takeAnswers);
    portal = new DesktopPortalProbe(options.bus, this);
    connect(portal, &DesktopPortalProbe::answered, this, &WaylandDesktopBackend::takeAnswers);
    // Created now, not at the first paste: the compositor drops the first keys of a new
    // keyboard.
    wayland = new WaylandConnection(this);
    keyboard = new WaylandVirtualKeyboard(*wayland, this);
    dataControl = new WaylandDataControl(*wayland, this);
    connect(keyboard, &WaylandVirtualKeyboard::changed, this, &WaylandDesktopBackend::takeAnswers);
    connect(dataControl, &WaylandDataControl::changed, this, &WaylandDesktopBackend::takeAnswers);
    remoteDesktop = new RemoteDesktopPortal(options.bus, this);
    connect(
        remoteDesktop, &RemoteDesktopPortal::changed, this, &WaylandDesktopBackend::takeAnswers);
    portalTimeoutMs = options.portalTimeoutMs;
    installsCapture = options.installCapture;
    capture = new WaylandScreenCapture(*wayland, this);
    connect(capture, &WaylandScreenCapture::changed, this, [this] {
        installCaptureSource();
        takeAnswers();
    });
    kwinScreenShot = new KWinScreenShot(options.bus, this);
    connect(kwinScreenShot, &KWinScreenShot::changed, this, [this] {
        installCaptureSource();
        takeAnswers();
    });
    screenshotPortal = new ScreenshotPortal(options.bus, this);
    screenshotPortal->setDeadline(options.screenshotTimeoutMs);
    connect(screenshotPortal, &ScreenshotPortal::failureChanged, this,
        &WaylandDesktopBackend::takeAnswers);
    shortcuts = new GlobalShortcutsPortal(options.bus, this);
    shortcuts->setDeadline(options.portalTimeoutMs);
    connect(shortcuts, &GlobalShortcutsPortal::stateChanged, this, [this] {
        if (shortcuts->state() != GlobalShortcutsPortal::State::Binding) {
            Log::line(QStringLiteral("⌨️ Global shortcuts portal: ") + sessionLog(*shortcuts));
        }
        portalPressed.clear();
        takeAnswers();
        if (shortcuts->state() != GlobalShortcutsPortal::State::Binding) {
            emit hotKeyGrabsChanged();
        }
    });
    connect(shortcuts, &GlobalShortcutsPortal::activated, this, [this](const QString &name) {
        const int id = portalHotKey(name);
        if (portalKeys.value(id).active) {
            portalPressed.insert(id);
        }
    });
    connect(shortcuts, &GlobalShortcutsPortal::deactivated, this, [this](const QString &name) {
        const int id = portalHotKey(name);
        if (portalPressed.remove(id) && portalKeys.value(id).active) {
            emit hotKeyReleased(id);
        }
    });
    connect(shortcuts, &GlobalShortcutsPortal::triggersChanged, this,
        &DesktopBackend::facilitiesChanged);
    portalRebind.setSingleShot(true);
    portalRebind.setInterval(0);
    connect(&portalRebind, &QTimer::timeout, this, &WaylandDesktopBackend::bindPortalKeys);
    registry->start(options.waylandSocket);
    portal->start(options.portalTimeoutMs);
    kwinScreenShot->start(options.portalTimeoutMs);
    wayland->start(options.waylandSocket);
}

WaylandDesktopBackend::~WaylandDesktopBackend()
{
    if (installsCapture) {
        ScreenCaptureSource::setShared(nullptr);
    }
    // Their objects live on the connection and go before it.
    delete keyboard;
    delete dataControl;
    delete capture;
    delete wayland;
}

bool WaylandDesktopBackend::canCaptureScreen()
{
    return capture->isAvailable() || kwinScreenShot->isAvailable()
        || screenshotPortal->isAvailable();
}

void WaylandDesktopBackend::installCaptureSource()
{
    // The app's screenshots take the shared capture source: the compositor's screen copying,
    // else KWin's screenshot service, once either can copy; the desktop portal's screenshots
    // only where there is neither, as a desktop may ask the user before each of them. A KWin
    // that refuses keeps its own remedy (the package's desktop entry), which asks nothing.
    screenshotPortal->setOffered(portal->screenshot.answer == PortalInterface::Answer::Offered
        && capture->settled() && !capture->isAvailable() && kwinScreenShot->settled()
        && !kwinScreenShot->isAvailable() && !kwinScreenShot->kwinAnswered());
    if (!installsCapture) {
        return;
    }
    ScreenCaptureSource *source = nullptr;
    if (capture->isAvailable()) {
        source = capture;
    } else if (kwinScreenShot->isAvailable()) {
        source = kwinScreenShot;
    } else if (screenshotPortal->isAvailable()) {
        source = screenshotPortal;
    }
    ScreenCaptureSource::setShared(source);
}

bool WaylandDesktopBackend::canSynthesizeKeys() const
{
    return typesKeys();
}

bool WaylandDesktopBackend::pasteLeftToUser() const
{
    return !typesKeys();
}

bool WaylandDesktopBackend::typesKeys() const
{
    return keyboard->isReady() || remoteDesktop->isReady();
}

ClipboardControl *WaylandDesktopBackend::clipboardControl()
{
    return usesDataControl() ? dataControl : nullptr;
}

std::optional<SelectionReads> WaylandDesktopBackend::selectionReads() const
{
    // The compositor asks our source for the data once per paste: the restore waits for it.
    if (!usesDataControl()) {
        return std::nullopt;
    }
    return dataControl->reads();
}

bool WaylandDesktopBackend::usesDataControl() const
{
    // Also for the Ctrl+V left to the user: KWin 5.27 hands the X11 clipboard of an XWayland
    // window to Wayland clients only while an X11 window is active, and a Qt 6.4 Wayland field
    // there pastes a data-control copy.
    return dataControl->isReady();
}

bool WaylandDesktopBackend::probed() const
{
    return registry->isFinished() && portal->isFinished() && keyboard->settled()
        && dataControl->settled() && capture->settled() && remoteDesktop->settled()
        && kwinScreenShot->settled();
}

void WaylandDesktopBackend::takeAnswers()
{
    // The portal's keyboard only where the compositor's cannot type: a desktop may ask the user
    // before it gives one.
    if (portal->remoteDesktop.answer == PortalInterface::Answer::Offered && keyboard->settled()
        && !keyboard->isReady() && remoteDesktop->state() == RemoteDesktopPortal::State::Idle) {
        remoteDesktop->start(portalTimeoutMs);
    }
    installCaptureSource();
    found.globalsListed = registry->isFinished() && registry->globals().reached;
    found.globals = registry->globals();
    found.globalShortcuts = portal->globalShortcuts;
    found.remoteDesktop = portal->remoteDesktop;
    found.screenshot = portal->screenshot;
    found.shortcutsSession = shortcuts->state();
    found.shortcutsFailure = shortcuts->failure();
    found.typing = keyboard->isReady();
    found.typingFailure = keyboard->failure();
    found.remoteTyping = remoteDesktop->isReady();
    found.remoteTypingAsked = remoteDesktop->state() != RemoteDesktopPortal::State::Idle;
    // Empty while the desktop may still be asking the user.
    found.remoteTypingFailure
        = remoteDesktop->settled() && remoteDesktop->state() != RemoteDesktopPortal::State::Asking
        ? remoteDesktop->failure()
        : QString();
    found.clipboardControl = usesDataControl();
    found.primaryControl = usesDataControl() && dataControl->hasPrimary();
    found.capturing = capture->isAvailable();
    found.capturingFailure = capture->unavailableReason();
    found.kwinScreenShot = kwinScreenShot->isAvailable();
    found.kwinScreenShotFailure = kwinScreenShot->settled() && kwinScreenShot->kwinAnswered()
        ? kwinScreenShot->unavailableReason()
        : QString();
    found.portalScreenShot = screenshotPortal->isAvailable();
    found.portalScreenShotFailure = screenshotPortal->lastFailure();
    if (probed()) {
        Log::line(QStringLiteral("🖥️ Wayland session on ")
            + (found.desktop.isEmpty() ? QStringLiteral("an unnamed desktop") : found.desktop)
            + QStringLiteral(": XWayland ")
            + (found.xwayland ? QStringLiteral("yes") : QStringLiteral("no"))
            + QStringLiteral(", compositor ")
            + (found.globalsListed
                    ? QString::number(found.globals.interfaces.size()) + QStringLiteral(" globals")
                    : found.globals.failure)
            + QStringLiteral(", data-control ")
            + (found.globals.has(WaylandFacilities::dataControl) ? QStringLiteral("yes")
                                                                 : QStringLiteral("no"))
            + QStringLiteral(", virtual keyboard ")
            + (found.typing ? QStringLiteral("in use")
                    : found.globals.has(WaylandFacilities::virtualKeyboard) ? QStringLiteral("yes")
                                                                            : QStringLiteral("no"))
            + QStringLiteral(", screencopy ")
            + (found.globals.has(WaylandFacilities::screencopy) ? QStringLiteral("yes")
                                                                : QStringLiteral("no"))
            + QStringLiteral("; portals: GlobalShortcuts ") + portalLog(found.globalShortcuts)
            + QStringLiteral(", RemoteDesktop ") + portalLog(found.remoteDesktop)
            + QStringLiteral(", Screenshot ") + portalLog(found.screenshot)
            + QStringLiteral("; remote-desktop keyboard ")
            + (found.remoteTyping                         ? QStringLiteral("in use")
                    : !found.remoteTypingAsked            ? QStringLiteral("not asked for")
                    : found.remoteTypingFailure.isEmpty() ? QStringLiteral("asked for")
                                                          : QStringLiteral("unavailable (")
                        + found.remoteTypingFailure + QLatin1Char(')'))
            + QStringLiteral("; KWin screenshots ")
            + (found.kwinScreenShot ? QStringLiteral("allowed")
                    : found.kwinScreenShotFailure.isEmpty()
                    ? QStringLiteral("not served")
                    : QStringLiteral("refused (") + found.kwinScreenShotFailure + QLatin1Char(')'))
            + QStringLiteral("; portal screenshots ")
            + (found.portalScreenShot ? QStringLiteral("in use") : QStringLiteral("not used")));
    }
    emit facilitiesChanged();
}

std::vector<FacilityStatus> WaylandDesktopBackend::facilities() const
{
    return WaylandFacilities::describe(found);
}

QString WaylandDesktopBackend::unavailableReason() const
{
    QStringList lines;
    for (const FacilityStatus &status : facilities()) {
        if (!status.works) {
            lines.append(facilityTitle(status.facility) + QStringLiteral(": ") + status.text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

bool WaylandDesktopBackend::isAvailable() const
{
    return x11 != nullptr || shortcuts->state() == GlobalShortcutsPortal::State::Bound;
}

bool WaylandDesktopBackend::portalMayServe() const
{
    switch (shortcuts->state()) {
    case GlobalShortcutsPortal::State::Idle:
    case GlobalShortcutsPortal::State::Binding:
        // The session's own answer is to come; the version question may have told already.
        return portal->globalShortcuts.answer != PortalInterface::Answer::NoPortal
            && portal->globalShortcuts.answer != PortalInterface::Answer::Missing;
    case GlobalShortcutsPortal::State::Bound:
        return true;
    default:
        return false;
    }
}

GrabResult WaylandDesktopBackend::grabHotKey(int id, const KeyboardShortcut &shortcut)
{
    const GrabResult xwayland = x11 ? x11->grabHotKey(id, shortcut) : GrabResult::Unavailable;
    PortalHotKey &key = portalKeys[id];
    if (key.name.isEmpty()) {
        key.name = QStringLiteral("hotkey-") + QString::number(id);
        key.description = key.name;
    }
    key.active = true;
    // Taking the same keys back (after a recorder let go of them) leaves the session alone:
    // a desktop that asks the user would ask again.
    if (key.keys != shortcut || shortcuts->state() == GlobalShortcutsPortal::State::Idle) {
        key.keys = shortcut;
        portalRebind.start();
    }
    // Whether another X11 client holds the keys says nothing of the desktop's own bindings.
    return portalMayServe() ? GrabResult::Grabbed : xwayland;
}

void WaylandDesktopBackend::ungrabHotKey(int id)
{
    if (x11) {
        x11->ungrabHotKey(id);
    }
    portalPressed.remove(id);
    if (auto it = portalKeys.find(id); it != portalKeys.end()) {
        it->active = false;
    }
}

void WaylandDesktopBackend::describeHotKey(int id, const QString &name, const QString &description)
{
    PortalHotKey &key = portalKeys[id];
    key.name = name;
    key.description = description;
}

QString WaylandDesktopBackend::desktopBinding(int id) const
{
    if (shortcuts->state() != GlobalShortcutsPortal::State::Bound) {
        return {};
    }
    return shortcuts->triggers().value(portalKeys.value(id).name);
}

int WaylandDesktopBackend::portalHotKey(const QString &name) const
{
    for (auto it = portalKeys.constBegin(); it != portalKeys.constEnd(); ++it) {
        if (it->name == name) {
            return it.key();
        }
    }
    return 0;
}

void WaylandDesktopBackend::bindPortalKeys()
{
    QList<GlobalShortcutsPortal::Shortcut> list;
    for (auto it = portalKeys.constBegin(); it != portalKeys.constEnd(); ++it) {
        if (it->active && it->keys) {
            list.append({it->name, it->description, *it->keys});
        }
    }
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    shortcuts->bind(list);
}

quint32 WaylandDesktopBackend::lastHotKeyTime() const
{
    return x11 ? x11->lastHotKeyTime() : 0;
}

QCoro::Task<KeySendResult> WaylandDesktopBackend::sendKeyChord(KeyChord chord)
{
    if (keyboard->isReady()) {
        co_return co_await keyboard->send(chord);
    }
    if (remoteDesktop->isReady()) {
        // The keys go by the portal's own connection, the clipboard by ours: the compositor has
        // to have taken our clipboard before the keys can reach the field, or it pastes the old
        // one.
        CompositorCaughtUp caughtUp;
        // Without a connection there is no clipboard of ours to wait for.
        bool done = !wayland->handle() || !wayland->failure().isEmpty();
        if (!done) {
            wayland->sync([&] {
                done = true;
                emit caughtUp.done();
            });
            wayland->flush();
        }
        if (!done) {
            co_await qCoro(&caughtUp, &CompositorCaughtUp::done, std::chrono::seconds(2));
        }
        co_return co_await remoteDesktop->send(chord);
    }
    // XTest under XWayland would reach X11 programs only, and a paste that may have gone
    // nowhere must not be reported as sent.
    co_return KeySendResult {false,
        QStringLiteral("nothing can type into other programs on this Wayland session (")
            + (remoteDesktop->state() == RemoteDesktopPortal::State::Idle
                    ? keyboard->failure()
                    : remoteDesktop->failure())
            + QLatin1Char(')')};
}

QCoro::Task<AccessibleSelection> WaylandDesktopBackend::accessibleSelection(qint64 processId)
{
    co_return co_await AtspiSelectionReader::read(processId);
}

#include "WaylandDesktopBackend.moc"
