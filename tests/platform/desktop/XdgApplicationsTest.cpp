/*
 * Builds a user folder and two system folders of desktop entries and checks which applications a
 * scan lists, in what order and with what data. SetUp writes one entry or group of entries for
 * each rule, and the listing test goes through them all as a German KDE session. Other tests
 * derive the folders and desktops from the XDG environment variables, or add links that lead back
 * into the scanned folder. Entries are identified by desktop file ID, which is what decides
 * whether one folder's entry hides another's.
 */
#include "platform/desktop/XdgApplications.h"
#include "platform/core/Log.h"
#include "tests/support/lib/DesktopEntryFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {
using Fixture = DesktopEntryFixture;

// Gives nullptr when the ID is not listed. The pointer leads into apps, so it holds only while
// that vector lives unchanged.
const XdgApplication *find(const std::vector<XdgApplication> &apps, const QString &id)
{
    for (const XdgApplication &app : apps) {
        if (app.desktopFileId == id) {
            return &app;
        }
    }
    return nullptr;
}

class XdgApplicationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString user = fixture.userApplications();
        const QString sys1 = fixture.systemApplications(1);
        const QString sys2 = fixture.systemApplications(2);
        // Shadowing: the user's entry wins over both system ones.
        Fixture::write(
            user, QStringLiteral("firefox.desktop"), Fixture::entry(QStringLiteral("My Firefox")));
        Fixture::write(
            sys1, QStringLiteral("firefox.desktop"), Fixture::entry(QStringLiteral("Firefox")));
        Fixture::write(
            sys2, QStringLiteral("firefox.desktop"), Fixture::entry(QStringLiteral("Old Firefox")));
        // A user entry with Hidden=true deletes the system one.
        Fixture::write(user, QStringLiteral("removed.desktop"),
            Fixture::entry(QStringLiteral("Removed"), "Hidden=true\n"));
        Fixture::write(
            sys1, QStringLiteral("removed.desktop"), Fixture::entry(QStringLiteral("Removed")));
        // A broken user file is skipped as if absent: the system entry shows.
        Fixture::write(user, QStringLiteral("editor.desktop"), "this is not a desktop entry");
        Fixture::write(
            sys1, QStringLiteral("editor.desktop"), Fixture::entry(QStringLiteral("Editor")));
        // Has no Name and no other copy in any folder, so nothing is listed under this ID.
        Fixture::write(
            sys1, QStringLiteral("broken.desktop"), "[Desktop Entry]\nType=Application\n");
        // Hidden like the two settings entries further down, but without their categories, so it
        // has to stay out of the list.
        Fixture::write(sys1, QStringLiteral("nodisplay.desktop"),
            Fixture::entry(QStringLiteral("Helper"), "NoDisplay=true\n"));
        // Lists no KDE, so it is absent from the KDE scan and present in the GNOME one.
        Fixture::write(sys1, QStringLiteral("gnome-only.desktop"),
            Fixture::entry(QStringLiteral("Gnome Only"), "OnlyShowIn=GNOME;Unity;\n"));
        // The opposite filter: shown everywhere but on KDE.
        Fixture::write(sys1, QStringLiteral("not-kde.desktop"),
            Fixture::entry(QStringLiteral("Not KDE"), "NotShowIn=KDE;\n"));
        Fixture::write(sys1, QStringLiteral("missing-tool.desktop"),
            Fixture::entry(QStringLiteral("Missing Tool"), "TryExec=tavrin-no-such-tool\n"));
        // A bare program name without a path, so the scan has to look it up rather than test it as
        // a file.
        Fixture::write(sys1, QStringLiteral("present-tool.desktop"),
            Fixture::entry(QStringLiteral("Present Tool"), "TryExec=sh\n"));
        // A well-formed entry of another type; being left out does not make it broken.
        Fixture::write(sys1, QStringLiteral("website.desktop"),
            "[Desktop Entry]\nType=Link\nName=Website\nURL=https://example.org\n");
        // The ID is the path below the folder with slashes turned into hyphens, here
        // kde4-konsole.desktop.
        Fixture::write(sys1, QStringLiteral("kde4/konsole.desktop"),
            Fixture::entry(QStringLiteral("Konsole")));
        // The content is valid, so only the file suffix can keep it out.
        Fixture::write(
            sys1, QStringLiteral("notes.txt"), Fixture::entry(QStringLiteral("Not An Entry")));
        Fixture::write(sys1, QStringLiteral("files.desktop"),
            Fixture::entry(QStringLiteral("Files"), "Name[de]=Dateien\n"));
        // A GNOME settings panel: hidden from menus, still a settings pane.
        Fixture::write(sys1, QStringLiteral("gnome-display-panel.desktop"),
            Fixture::entry(QStringLiteral("Displays"),
                "NoDisplay=true\nCategories=GNOME;GTK;Settings;X-GNOME-Settings-Panel;\n"));
        // A KDE System Settings module, reached through its alias.
        Fixture::write(sys1, QStringLiteral("kcm_kscreen.desktop"),
            Fixture::entry(QStringLiteral("Display Configuration"),
                "NoDisplay=true\nX-KDE-AliasFor=systemsettings\n"
                "Categories=Qt;KDE;X-KDE-settings-hardware;\n"));
        // Exists only in the folder of lowest precedence, which makes it the last one listed.
        Fixture::write(
            sys2, QStringLiteral("extra.desktop"), Fixture::entry(QStringLiteral("Extra")));
    }

    Fixture fixture;
};
} // namespace

TEST(XdgApplicationFoldersTest, FollowTheXdgVariablesInPrecedenceOrder)
{
    Fixture fixture;
    // Set after the fixture is constructed, so that these are the values in force.
    qputenv("XDG_DATA_HOME", "/home/u/.local/share");
    // Four items leave two folders: the relative one is ignored, and /usr/share/ and /usr/share
    // are the same folder and count once.
    qputenv("XDG_DATA_DIRS", "/opt/share:relative/ignored:/usr/share/:/usr/share");
    EXPECT_EQ(XdgApplications::applicationFolders(),
        (QStringList {QStringLiteral("/home/u/.local/share/applications"),
            QStringLiteral("/opt/share/applications"), QStringLiteral("/usr/share/applications")}));
    // With both variables unset, the defaults apply: .local/share below the home folder, then
    // /usr/local/share and /usr/share.
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(XdgApplications::applicationFolders(),
        (QStringList {QDir::homePath() + QStringLiteral("/.local/share/applications"),
            QStringLiteral("/usr/local/share/applications"),
            QStringLiteral("/usr/share/applications")}));
}

TEST_F(XdgApplicationsTest, ListsWhatTheDesktopShows)
{
    // Must exist before the scan, whose messages about broken entries are checked below.
    Log::Capture capture;
    // Locale and desktop are passed in, so the result does not depend on the session the test runs
    // in.
    const auto apps = XdgApplications::scan(XdgApplications::applicationFolders(),
        QStringLiteral("de_DE.UTF-8"), {QStringLiteral("KDE")});

    const XdgApplication *firefox = find(apps, QStringLiteral("firefox.desktop"));
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->name, QStringLiteral("My Firefox"));
    EXPECT_EQ(firefox->path, fixture.userApplications() + QStringLiteral("/firefox.desktop"));
    EXPECT_EQ(firefox->iconName, QStringLiteral("application-x-executable"));
    EXPECT_FALSE(firefox->isSettingsPane);

    const XdgApplication *editor = find(apps, QStringLiteral("editor.desktop"));
    ASSERT_TRUE(editor);
    // A broken user file gives way to the system's copy, whereas the valid one with Hidden=true
    // suppresses it: removed.desktop is among the absent IDs below.
    EXPECT_EQ(editor->path, fixture.systemApplications(1) + QStringLiteral("/editor.desktop"));
    EXPECT_TRUE(capture.contains(QStringLiteral("Skipping broken desktop entry ")
        + fixture.userApplications() + QStringLiteral("/editor.desktop")));
    EXPECT_TRUE(
        capture.contains(fixture.systemApplications(1) + QStringLiteral("/broken.desktop")));

    ASSERT_TRUE(find(apps, QStringLiteral("kde4-konsole.desktop")));
    EXPECT_EQ(find(apps, QStringLiteral("files.desktop"))->name, QStringLiteral("Dateien"));
    EXPECT_TRUE(find(apps, QStringLiteral("present-tool.desktop")));
    EXPECT_TRUE(find(apps, QStringLiteral("extra.desktop")));

    // Each of these falls to a different rule, from Hidden=true to the missing .desktop suffix.
    for (const char *absent :
        {"removed.desktop", "broken.desktop", "nodisplay.desktop", "gnome-only.desktop",
            "not-kde.desktop", "missing-tool.desktop", "website.desktop", "notes.txt"}) {
        EXPECT_FALSE(find(apps, QString::fromUtf8(absent))) << absent;
    }

    const XdgApplication *gnomePanel = find(apps, QStringLiteral("gnome-display-panel.desktop"));
    ASSERT_TRUE(gnomePanel);
    // NoDisplay=true is set here as well as in the absent nodisplay.desktop, so being a settings
    // pane is what keeps an entry in the list.
    EXPECT_TRUE(gnomePanel->isSettingsPane);
    const XdgApplication *kcm = find(apps, QStringLiteral("kcm_kscreen.desktop"));
    ASSERT_TRUE(kcm);
    EXPECT_TRUE(kcm->isSettingsPane);

    // Each ID once, user folder first.
    QStringList ids;
    for (const XdgApplication &app : apps) {
        EXPECT_FALSE(ids.contains(app.desktopFileId)) << qPrintable(app.desktopFileId);
        ids << app.desktopFileId;
    }
    // firefox is the user folder's only listed entry, as its other two files are hidden and
    // broken, so it must come before anything from the system folders.
    EXPECT_EQ(ids.first(), QStringLiteral("firefox.desktop"));
    EXPECT_EQ(ids.last(), QStringLiteral("extra.desktop"));
}

TEST_F(XdgApplicationsTest, DesktopFiltersFollowTheCurrentDesktop)
{
    // The variable is a colon-separated list, and its order is kept.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    EXPECT_EQ(XdgApplications::currentDesktops(),
        (QStringList {QStringLiteral("ubuntu"), QStringLiteral("GNOME")}));
    // Without arguments the scan takes its folders and desktops from the environment, so the GNOME
    // set above decides both filters.
    const auto apps = XdgApplications::scan();
    EXPECT_TRUE(find(apps, QStringLiteral("gnome-only.desktop")));
    EXPECT_TRUE(find(apps, QStringLiteral("not-kde.desktop")));
}

// Links back into the folder (to itself, and to the folder by its name from one level down)
// once multiplied every entry by each path the links made up to the depth limit.
TEST(XdgApplicationsLoopTest, AFolderReachedAgainThroughALinkIsReadOnce)
{
    Fixture fixture;
    const QString user = fixture.userApplications();
    Fixture::write(user, QStringLiteral("one.desktop"), Fixture::entry(QStringLiteral("One")));
    Fixture::write(
        user, QStringLiteral("nested/two.desktop"), Fixture::entry(QStringLiteral("Two")));
    // Link targets are relative to the folder holding the link: "." and "../applications" both
    // lead back to the user folder, and so does ".." from within nested.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), user + QStringLiteral("/selfdir")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../applications"), user + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), user + QStringLiteral("/nested/up")));
    // A link to a folder not otherwise reached still counts, once.
    Fixture::write(fixture.root(), QStringLiteral("elsewhere/three.desktop"),
        Fixture::entry(QStringLiteral("Three")));
    // The target lies outside the scanned folder, so the link is the only way to it, and its
    // entry's ID starts with the link's name.
    ASSERT_TRUE(QFile::link(
        fixture.root() + QStringLiteral("/elsewhere"), user + QStringLiteral("/linked")));

    const auto apps = XdgApplications::scan({user}, QStringLiteral("C"), {});
    QStringList ids;
    for (const XdgApplication &app : apps) {
        ids << app.desktopFileId;
    }
    // One direct entry, one from nested and one through linked; a loop that was followed would add
    // IDs such as selfdir-one.desktop.
    EXPECT_EQ(ids.size(), 3);
    // The test does not sort, so the scan itself must return the entries of a folder in this
    // order. The cut to 200 characters keeps the failure output short should the links multiply
    // the list.
    EXPECT_EQ(ids.join(QLatin1Char(' ')).left(200).toStdString(),
        "linked-three.desktop nested-two.desktop one.desktop");
}
