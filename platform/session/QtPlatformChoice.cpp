/*
 * Picks the value for QT_QPA_PLATFORM from the session's environment. choose() depends on nothing
 * but the Environment it is given, fromProcess() fills one from the real process, and apply()
 * joins the two, exports the result and logs it. Qt reads the variable while the application
 * object is built, so apply() has to run before that.
 */
#include "platform/session/QtPlatformChoice.h"

#include "platform/core/Log.h"

namespace {

// Set by apply() alone and not reset. A user's own QT_QPA_PLATFORM=xcb leaves it false, because
// choose() then returns an empty platform.
bool onXWayland = false;

} // namespace

QtPlatformChoice QtPlatformChoice::choose(const Environment &environment)
{
    if (!environment.userPlatform.isEmpty()) {
        return {{},
            QStringLiteral("QT_QPA_PLATFORM=%1 is set, so it is kept")
                .arg(environment.userPlatform)};
    }
    // A stated session type wins over WAYLAND_DISPLAY: "x11" with WAYLAND_DISPLAY=wayland-0 is not
    // Wayland, an empty type with it is.
    const bool wayland
        = environment.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || (environment.sessionType.isEmpty() && !environment.waylandDisplay.isEmpty());
    if (!wayland) {
        return {{}, QStringLiteral("not a Wayland session")};
    }
    if (environment.display.isEmpty()) {
        return {{},
            QStringLiteral("Wayland session without XWayland (no DISPLAY): the recorder panel, "
                           "omnibar and editor may take the focus")};
    }
    return {QByteArrayLiteral("xcb"),
        QStringLiteral("Wayland session with XWayland at %1: the recorder panel, omnibar and "
                       "editor float without taking the focus there")
            .arg(environment.display)};
}

QtPlatformChoice::Environment QtPlatformChoice::fromProcess()
{
    // Filled by position: all four fields are QString, so a wrong order would still compile.
    return {qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("DISPLAY"),
        qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("QT_QPA_PLATFORM")};
}

QtPlatformChoice QtPlatformChoice::apply()
{
    const Environment environment = fromProcess();
    QtPlatformChoice choice = choose(environment);
    if (!choice.platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", choice.platform);
        onXWayland = true;
    }
    const QString shown = !choice.platform.isEmpty() ? QString::fromLatin1(choice.platform)
        : !environment.userPlatform.isEmpty()        ? environment.userPlatform
                                                     : QStringLiteral("Qt's default");
    Log::line(QStringLiteral("🪟 Window platform: ") + shown + QStringLiteral(" (")
        + choice.reason + QStringLiteral(")"));
    return choice;
}

bool QtPlatformChoice::windowsOnXWayland()
{
    return onXWayland;
}
