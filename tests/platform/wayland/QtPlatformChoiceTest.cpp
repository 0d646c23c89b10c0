#include "platform/session/QtPlatformChoice.h"

#include <gtest/gtest.h>

TEST(QtPlatformChoice, XWaylandIsChosenOnlyOnAWaylandSessionWithADisplayAndNoUserChoice)
{
    const struct
    {
        const char *name;
        QtPlatformChoice::Environment environment;
        const char *platform;
        const char *reasonPart;
    } rows[] = {
        {"wayland with XWayland", {"wayland", ":1", "wayland-0", ""}, "xcb", "XWayland at :1"},
        {"session type in capitals", {"Wayland", ":0", "wayland-1", ""}, "xcb", "XWayland"},
        {"no session type, a Wayland socket", {"", ":0", "wayland-0", ""}, "xcb", "XWayland"},
        {"the user's platform is kept", {"wayland", ":0", "wayland-0", "wayland"}, "",
            "QT_QPA_PLATFORM=wayland is set"},
        {"wayland without XWayland", {"wayland", "", "wayland-0", ""}, "",
            "without XWayland (no DISPLAY)"},
        {"an X11 session", {"x11", ":0", "", ""}, "", "not a Wayland session"},
        {"a tty with a display", {"tty", ":0", "", ""}, "", "not a Wayland session"},
    };
    for (const auto &row : rows) {
        const QtPlatformChoice choice = QtPlatformChoice::choose(row.environment);
        EXPECT_EQ(choice.platform, QByteArray(row.platform)) << row.name;
        EXPECT_TRUE(choice.reason.contains(QLatin1String(row.reasonPart)))
            << row.name << ": " << choice.reason.toStdString();
    }
}
