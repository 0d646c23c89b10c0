/*
 * Tests how the theme follows from the stored choice and the desktop's light or dark state, when a
 * change is announced, and how a themed view picks it up. The fixture gives each test its own
 * settings file and a desktop state it can flip. Changes are announced in two ways, the
 * themeChanged signal and the themeDidChange notification, and the tests count them separately
 * because some events cause one without the other.
 */
#include "app/services/ThemeManager.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/services/ShellNotifications.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Two passes, so that an event posted while the first one runs is handled too.
void drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class ThemeManagerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Initialised from dir, which therefore has to be declared first.
    UserDefaults defaults {dir.filePath("settings.json")};
    bool systemDark = false;
    // The manager gets a function and not a value, so a test can change systemDark after creating
    // it. The function refers to the fixture, which must outlive the manager.
    std::unique_ptr<ThemeManager> make()
    {
        return std::make_unique<ThemeManager>(defaults, [this] { return systemDark; });
    }
};

TEST_F(ThemeManagerTest, ResolvesTheThemeForTheChoiceAndTheDesktop)
{
    // One combination of settings and desktop state. The expected names "dark" and "dark_dimmed"
    // are replaced in the loop by the names the theme library itself reports.
    struct Row
    {
        const char *name;
        const char *appTheme; // nullptr: absent
        const char *darkName;
        bool systemDark;
        const char *expected;
    };
    const Row rows[] {
        {"empty defaults, dark desktop", nullptr, nullptr, true, "dark-tavrin"},
        {"empty defaults, light desktop", nullptr, nullptr, false, "light-tavrin"},
        {"light choice on a dark desktop", "light", nullptr, true, "light-tavrin"},
        {"dark choice on a light desktop", "dark", nullptr, false, "dark-tavrin"},
        {"capitalised value reads as system", "Dark", nullptr, false, "light-tavrin"},
        {"unknown dark theme falls back to the standard dark", "dark", "no-such-theme", false,
            "dark"},
        {"stored dark theme", "dark", "dark_dimmed", false, "dark_dimmed"},
    };
    for (const Row &row : rows) {
        // The rows share one settings file, so the keys are cleared first; a nullptr would
        // otherwise inherit the row before.
        defaults.remove(ThemeManager::appThemeKey);
        defaults.remove(ThemeManager::darkModeThemeKey);
        if (row.appTheme) {
            defaults.set(ThemeManager::appThemeKey, QString::fromLatin1(row.appTheme));
        }
        if (row.darkName) {
            defaults.set(ThemeManager::darkModeThemeKey, QString::fromLatin1(row.darkName));
        }
        systemDark = row.systemDark;
        auto manager = make();
        QString expected = QString::fromLatin1(row.expected);
        // An unknown dark theme ends at the library's standard dark, while an absent one gives
        // "dark-tavrin", as the first row shows.
        if (expected == QLatin1String("dark")) {
            expected = Theme::dark().name;
        } else if (expected == QLatin1String("dark_dimmed")) {
            expected = Theme::darkDimmed().name;
            // Stores the library's own name for the theme, so that the lookup finds it whatever
            // its spelling.
            defaults.set(ThemeManager::darkModeThemeKey, expected);
        }
        EXPECT_EQ(manager->resolvedTheme().name, expected) << row.name;
    }
    // A name the library lacks is not corrected in the settings.
    defaults.set(ThemeManager::darkModeThemeKey, QStringLiteral("no-such-theme"));
    make()->resolvedTheme();
    EXPECT_EQ(
        defaults.stringValue(ThemeManager::darkModeThemeKey), QStringLiteral("no-such-theme"));
}

TEST_F(ThemeManagerTest, AnnouncesAfterWritesAndDesktopChangesOnlyWhileFollowingTheSystem)
{
    auto manager = make();
    int published = 0;
    int posted = 0;
    QObject::connect(manager.get(), &ThemeManager::themeChanged, [&] { ++published; });
    QObject context;
    NotificationCenter::shared().observe(
        ShellNotifications::themeDidChange, &context, [&](const Notification &) { ++posted; });

    manager->setCurrentTheme(AppTheme::dark);
    EXPECT_EQ(defaults.stringValue(ThemeManager::appThemeKey), QStringLiteral("dark"));
    // The first post arrives during the call itself; the second, from the settings write, needs
    // the event loop.
    EXPECT_EQ(posted, 1) << "the property's own post";
    drain();
    EXPECT_EQ(posted, 2) << "and once more from the settings write";

    // An unrelated settings write announces too.
    defaults.set(QStringLiteral("somethingElse"), 3);
    drain();
    // One more and not two, since no theme property was set this time.
    EXPECT_EQ(posted, 3);

    // Not following the system: a desktop change announces nothing.
    manager->systemAppearanceChanged();
    EXPECT_EQ(posted, 3);
    manager->setCurrentTheme(AppTheme::system);
    drain();
    // Counted after draining, so the posts caused by the switch to system are not mistaken for the
    // desktop change's.
    const int before = posted;
    manager->systemAppearanceChanged();
    EXPECT_EQ(posted, before + 1);

    // uiSizeDidChange re-evaluates the views but posts nothing.
    const int publishedBefore = published;
    NotificationCenter::shared().post(ShellNotifications::uiSizeDidChange);
    EXPECT_EQ(published, publishedBefore + 1);
    // Still the count from the desktop change, so the size notification raised published alone.
    EXPECT_EQ(posted, before + 1);
}

TEST_F(ThemeManagerTest, ThemedViewFollowsTheManager)
{
    auto manager = make();
    auto *label = new QLabel(QStringLiteral("x"));
    // Declared after the manager and so destroyed before it. The layout makes the window the
    // view's parent, and the view goes with it while the manager it was given still exists.
    QWidget window;
    auto *view = new ThemedView(*manager, label);
    // Put into its window after construction, as windows build their content.
    (new QVBoxLayout(&window))->addWidget(view);
    EXPECT_FALSE(window.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_FALSE(view->testAttribute(Qt::WA_NoSystemBackground)) << "the view paints no background";
    // With no stored choice and systemDark false, the theme starts out light.
    EXPECT_EQ(HUI::themeFor(label).name, QStringLiteral("light-tavrin"));
    EXPECT_EQ(HUI::colorSchemeFor(label), ColorScheme::light);
    manager->setCurrentTheme(AppTheme::dark);
    // No drain() before this check: the label must have the new theme by the time
    // setCurrentTheme() returns.
    EXPECT_EQ(HUI::themeFor(label).name, QStringLiteral("dark-tavrin"));
    EXPECT_EQ(HUI::colorSchemeFor(label), ColorScheme::dark);
}

} // namespace
