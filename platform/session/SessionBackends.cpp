// The session's backends: which DesktopBackend this session gets, and the shared services
// built on it. The interfaces live in platform/desktop; defining their shared instances here
// keeps desktop/ and x11/ free of the choice between implementations.
#include "platform/desktop/DesktopBackend.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"

namespace {

DesktopBackend *override = nullptr;

std::unique_ptr<DesktopBackend> openX11()
{
    auto backend = std::make_unique<X11DesktopBackend>();
    if (!backend->isAvailable()) {
        return std::make_unique<NullDesktopBackend>(backend->unavailableReason());
    }
    return backend;
}

} // namespace

std::unique_ptr<DesktopBackend> DesktopBackend::create()
{
    const QString forced = qEnvironmentVariable("TAVRIN_DESKTOP_BACKEND").toLower();
    if (forced == QLatin1String("x11")) {
        return openX11();
    }
    if (forced == QLatin1String("wayland")) {
        return std::make_unique<WaylandDesktopBackend>();
    }
    if (forced == QLatin1String("none")) {
        return std::make_unique<NullDesktopBackend>(
            QStringLiteral("desktop integration is turned off"));
    }
    // Under XWayland an X11 connection succeeds, yet grabs see only X11 windows and synthetic
    // keys never reach Wayland clients: the session type decides.
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    if (session == QLatin1String("wayland")) {
        return std::make_unique<WaylandDesktopBackend>();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return std::make_unique<NullDesktopBackend>(QStringLiteral("no X11 display"));
    }
    return openX11();
}

DesktopBackend &DesktopBackend::shared()
{
    if (override) {
        return *override;
    }
    static const std::unique_ptr<DesktopBackend> backend = [] {
        auto created = create();
        Log::line(QStringLiteral("🖥️ Desktop integration: ") + created->name()
            + (created->isAvailable()
                    ? QString()
                    : QStringLiteral(" (") + created->unavailableReason() + QStringLiteral(")")));
        return created;
    }();
    return *backend;
}

void DesktopBackend::setShared(DesktopBackend *backend)
{
    override = backend;
}

GlobalShortcutService &GlobalShortcutService::shared()
{
    static GlobalShortcutService *service
        = new GlobalShortcutService(DesktopBackend::shared(), UserDefaults::standard());
    return *service;
}
