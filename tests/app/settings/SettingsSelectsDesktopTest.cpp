#include "SettingsFixture.h"

#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectMenu.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// The Appearance and Audio panes in the real window, under every theme: the selects are driven
// by the pointer through the X server (XTest), and each state is written as a screenshot.
class SettingsSelectsDesktopTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")
            || !DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the X11 desktop";
        }
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/selects"));
    }

    // Shows theme through the settings the window reads: its light or dark slot.
    void useTheme(const Theme &theme)
    {
        defaults.set(
            theme.isDark ? ThemeManager::darkModeThemeKey : ThemeManager::lightModeThemeKey,
            theme.name);
        themeManager.setCurrentTheme(theme.isDark ? AppTheme::dark : AppTheme::light);
        drain();
        ASSERT_EQ(themeManager.resolvedTheme().name, theme.name);
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QTest::qWait(50); // the compositor draws the new frame
    }

    static void shoot(QWidget &window, const QString &name)
    {
        settle();
        const QRect at(window.mapToGlobal(QPoint()), window.size());
        window.screen()
            ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
            .save(
                QStringLiteral(TAVRIN_SCREENSHOT_DIR "/selects/") + name + QStringLiteral(".png"));
    }

    // A real click at the middle of widget.
    static void click(QWidget *widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        ASSERT_TRUE(DesktopTools::xdotool(
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    }
};

TEST_F(SettingsSelectsDesktopTest, SelectsSpanTheirRowAndOpenBelowTheTriggerInEveryTheme)
{
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        useTheme(theme);
        SettingsWindow window(SettingsWindow::Options {false, stores()});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(DesktopTools::activate(quint32(window.winId())));
        for (const QString &tab : {QStringLiteral("Appearance"), QStringLiteral("Audio")}) {
            SCOPED_TRACE(tab.toStdString());
            window.view()->selectTab(tab);
            settle();
            const QList<HUI::Select *> selects
                = window.view()->currentPane()->findChildren<HUI::Select *>();
            ASSERT_FALSE(selects.isEmpty());
            HUI::Select *select = selects.last();
            QWidget *trigger = select->trigger();
            // The form's column is as wide as the pane's content; the control's cap is 400.
            EXPECT_EQ(trigger->width(), std::min(400, select->parentWidget()->width()))
                << "the row's width";
            shoot(window, tab.toLower() + QStringLiteral("-closed-") + theme.name);

            click(trigger);
            ASSERT_TRUE(QTest::qWaitFor([&] { return select->isOpen(); }));
            settle();
            HUI::Overlay *menu = select->anchored()->overlay();
            // Where the menu rests, past its short entrance slide.
            menu->finishEntrance();
            settle();
            const QRect panel(menu->panel()->mapToGlobal(QPoint()), menu->panel()->size());
            const QRect button(trigger->mapToGlobal(QPoint()), trigger->size());
            EXPECT_EQ(panel.width(), button.width()) << "as wide as the trigger";
            EXPECT_GT(panel.top(), button.bottom()) << "below the trigger, not over it";
            for (QWidget *row : select->menuContent()->rows()) {
                const QString shown
                    = HUI::selectMenuRowText(theme, row->accessibleName(), row->width());
                EXPECT_EQ(shown, row->accessibleName()) << "a whole name fits";
            }
            shoot(window, tab.toLower() + QStringLiteral("-open-") + theme.name);

            // A click on the chosen row writes it again and closes the menu.
            QWidget *chosen = nullptr;
            for (QWidget *row : select->menuContent()->rows()) {
                if (row->accessibleName() == select->displayText()) {
                    chosen = row;
                }
            }
            ASSERT_NE(chosen, nullptr);
            click(chosen);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !select->isOpen(); }));
        }
        window.close();
        drain();
    }
}

} // namespace
