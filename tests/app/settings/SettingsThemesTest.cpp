#include "SettingsFixture.h"

#include "app/settings/AIShortcutsView.h"
#include "app/settings/SettingsTab.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SnippetCard.h"
#include "app/settings/TextSnippetsSettingsView.h"

#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"

#include <QDir>

namespace {

QColor over(QColor below, QColor above)
{
    const double a = above.alphaF();
    return QColor::fromRgbF(above.redF() * a + below.redF() * (1 - a),
        above.greenF() * a + below.greenF() * (1 - a), above.blueF() * a + below.blueF() * (1 - a));
}

int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
        std::abs(a.blue() - b.blue())});
}

// Every pane of the real window under each of the nine themes, offscreen: the background, the
// sidebar's chosen row and rule, and the cards and table of the list panes in their tokens.
class SettingsThemesTest
    : public SettingsFixture
    , public ::testing::WithParamInterface<QString>
{
};

TEST_P(SettingsThemesTest, EveryPaneDrawsInTheThemesTokens)
{
    const Theme *found = nullptr;
    for (const Theme &each : Theme::all()) {
        if (each.name == GetParam()) {
            found = &each;
        }
    }
    ASSERT_TRUE(found);
    const Theme &theme = *found;
    snippets.addSnippet({QUuid::createUuid(), QStringLiteral("Signature"), QStringLiteral("sig"),
        QStringLiteral("Best regards,\nAda"), true});
    snippets.addSnippet({QUuid::createUuid(), QStringLiteral("Address"), QString(),
        QStringLiteral("1 Main St"), false});

    // Chosen as the Appearance pane chooses it: the window follows the theme manager.
    defaults.set(theme.isDark ? ThemeManager::darkModeThemeKey : ThemeManager::lightModeThemeKey,
        theme.name);
    themeManager.setCurrentTheme(theme.isDark ? AppTheme::dark : AppTheme::light);
    themeManager.userDefaultsDidChange();
    ASSERT_EQ(themeManager.resolvedTheme().name, theme.name);
    SettingsWindow window(SettingsWindow::Options {false, stores()});
    window.resize(SettingsWindow::defaultWidth, SettingsWindow::defaultHeight);
    window.show();
    drain();
    const QString folder = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/settings-themes/");
    QDir().mkpath(folder);
    const QColor background = theme.bgColor.default_.toQColor();
    for (const SettingsTab &tab : settingsTabs()) {
        SCOPED_TRACE(tab.identity.toStdString());
        window.view()->selectTab(tab.title);
        drain();
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(folder + tab.identity + QLatin1Char('-') + theme.name + QStringLiteral(".png"));

        const QWidget *pane = window.view()->currentPane();
        const QPoint paneLeft = pane->mapTo(&window, QPoint(0, 0));
        EXPECT_LE(distance(shot.pixelColor(paneLeft.x() + 6, shot.height() - 6), background), 1)
            << "the pane's margin is the window's background";
        EXPECT_LE(distance(shot.pixelColor(paneLeft.x() - 1, shot.height() / 2),
                      theme.borderColor.default_.toQColor()),
            1)
            << "the sidebar's rule";

        for (HUI::NavListItem *row : window.view()->sidebar()->findChildren<HUI::NavListItem *>()) {
            if (row->label() != tab.title) {
                continue;
            }
            const QPoint at = row->mapTo(&window, QPoint(row->width() - 10, row->height() / 2));
            const QColor selected = over(background,
                HUI::navListItemBackground(theme, HUI::NavListItemState::selected, false, false)
                    .toQColor());
            EXPECT_LE(distance(shot.pixelColor(at), selected), 2) << "the chosen row";
        }

        if (auto *list = qobject_cast<TextSnippetsSettingsView *>(window.view()->currentPane())) {
            ASSERT_EQ(list->cards().size(), 2u);
            for (const SnippetCard *card : list->cards()) {
                QColor fill = theme.bgColor.inset.toQColor();
                fill.setAlphaF(fill.alphaF() * 0.8);
                const QPoint inside
                    = card->mapTo(&window, QPoint(card->width() / 2, card->height() - 4));
                EXPECT_LE(distance(shot.pixelColor(inside), over(background, fill)), 2)
                    << "card fill";
                const QPoint edge = card->mapTo(&window, QPoint(card->width() / 2, 0));
                const QColor border = (card->snippet().isEnabled ? theme.borderColor.default_
                                                                 : theme.borderColor.muted)
                                          .toQColor();
                EXPECT_LE(distance(shot.pixelColor(edge), over(background, border)), 24)
                    << "card border, enabled or muted";
            }
        }
        if (auto *shortcuts = qobject_cast<AIShortcutsView *>(window.view()->currentPane())) {
            ASSERT_TRUE(shortcuts->table()->isVisible());
            const QPoint header
                = shortcuts->table()->mapTo(&window, QPoint(shortcuts->table()->width() / 2, 3));
            EXPECT_LE(distance(shot.pixelColor(header), theme.bgColor.muted.toQColor()), 2)
                << "the table's header band";
        }
    }
}

std::string themeName(const ::testing::TestParamInfo<QString> &info)
{
    QString name = info.param;
    return name.replace(QLatin1Char('-'), QLatin1Char('_'))
        .replace(QLatin1Char('.'), QLatin1Char('_'))
        .toStdString();
}

std::vector<QString> themeNames()
{
    std::vector<QString> names;
    for (const Theme &theme : Theme::all()) {
        names.push_back(theme.name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    AllThemes, SettingsThemesTest, ::testing::ValuesIn(themeNames()), themeName);

} // namespace
