#include "platform/wayland/WaylandFacilities.h"

#include <gtest/gtest.h>

namespace {

// GNOME 43 as the portal answers there: no global shortcuts, a remote-desktop keyboard and
// screenshots that would ask the user; XWayland, and none of the wlroots globals.
WaylandSessionProbe gnome43(const QString &desktop)
{
    WaylandSessionProbe probe;
    probe.desktop = desktop;
    probe.xwayland = true;
    probe.globalsListed = true;
    probe.globals.reached = true;
    probe.globalShortcuts.answer = PortalInterface::Answer::Missing;
    probe.remoteDesktop = {PortalInterface::Answer::Offered, 1, {}};
    probe.screenshot = {PortalInterface::Answer::Offered, 2, {}};
    return probe;
}

QString textOf(const std::vector<FacilityStatus> &list, DesktopFacility facility)
{
    for (const FacilityStatus &status : list) {
        if (status.facility == facility) {
            return status.works ? QString() : status.text;
        }
    }
    return QStringLiteral("(not listed)");
}

} // namespace

// On GNOME every missing facility says where in GNOME the user does it by hand; any name of
// XDG_CURRENT_DESKTOP counts ("ubuntu:GNOME"), and another desktop gets the general words.
TEST(DesktopPlaces, GnomeSaysWhereToBindKeysAndWhichSessionToChoose)
{
    const struct
    {
        const char *desktop;
        bool gnome;
    } rows[]
        = {{"GNOME", true}, {"ubuntu:GNOME", true}, {"gnome", true}, {"sway", false}, {"", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.desktop);
        const std::vector<FacilityStatus> list
            = WaylandFacilities::describe(gnome43(QString::fromLatin1(row.desktop)));
        const QString hotKeys = textOf(list, DesktopFacility::HotKeys);
        const QString paste = textOf(list, DesktopFacility::Paste);
        const QString selection = textOf(list, DesktopFacility::Selection);
        const QString capture = textOf(list, DesktopFacility::Capture);
        EXPECT_TRUE(textOf(list, DesktopFacility::Clipboard).isEmpty())
            << "XWayland's clipboard serves";
        EXPECT_TRUE(paste.contains(QLatin1String("Press Ctrl+V to paste it.")))
            << paste.toStdString();
        EXPECT_TRUE(
            capture.startsWith(QLatin1String("Screen capture needs the desktop's permission")))
            << capture.toStdString();
        EXPECT_EQ(hotKeys.contains(QLatin1String("(tavrin --toggle-recording for dictation) in "
                                                 "GNOME's Settings > Keyboard > View and "
                                                 "Customize Shortcuts > Custom Shortcuts.")),
            row.gnome)
            << hotKeys.toStdString();
        EXPECT_EQ(hotKeys.contains(QLatin1String("GNOME 48 and later offer them.")), row.gnome);
        EXPECT_EQ(hotKeys.contains(QLatin1String("in the keyboard settings of")), !row.gnome);
        const QLatin1String xorg("choose \"GNOME on Xorg\" under the gear button of the login "
                                 "screen");
        EXPECT_EQ(selection.contains(xorg), row.gnome) << selection.toStdString();
        EXPECT_EQ(capture.contains(xorg), row.gnome) << capture.toStdString();
        EXPECT_EQ(capture.contains(QLatin1String("log out and choose an X11 (Xorg) session")),
            !row.gnome);
    }

    // A GNOME whose portal has global shortcuts (48 and later) is not told to wait for them.
    WaylandSessionProbe later = gnome43(QStringLiteral("GNOME"));
    later.globalShortcuts = {PortalInterface::Answer::Offered, 1, {}};
    const QString hotKeys = textOf(WaylandFacilities::describe(later), DesktopFacility::HotKeys);
    EXPECT_FALSE(hotKeys.contains(QLatin1String("GNOME 48 and later"))) << hotKeys.toStdString();
}
