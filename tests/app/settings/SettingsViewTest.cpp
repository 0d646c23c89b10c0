#include "SettingsFixture.h"

#include "app/settings/SettingsTab.h"
#include "app/settings/SettingsView.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/SplitPageLayout.h"

#include <QAccessible>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

class SettingsViewTest : public SettingsFixture
{
protected:
    std::unique_ptr<SettingsView> makeView(SettingsView::Options options = {})
    {
        auto view = std::make_unique<SettingsView>(stores(), options);
        view->resize(900, 800);
        view->show();
        drain();
        return view;
    }

    static QString title(const SettingsView &view)
    {
        return view.pageLayout()->titleBar()->title()->text();
    }

    static QStringList selectedRows(const SettingsView &view)
    {
        QStringList selected;
        for (auto *item : view.sidebar()->findChildren<HUI::NavListItem *>()) {
            if (item->itemState() == HUI::NavListItemState::selected) {
                selected << item->label();
            }
        }
        return selected;
    }

    static HUI::NavListItem *rowOf(const SettingsView &view, const QString &label)
    {
        for (auto *item : view.sidebar()->findChildren<HUI::NavListItem *>()) {
            if (item->label() == label) {
                return item;
            }
        }
        return nullptr;
    }
};

TEST_F(SettingsViewTest, OpensOnHome)
{
    const auto view = makeView();
    EXPECT_EQ(view->selectedTab(), QStringLiteral("Home"));
    ASSERT_TRUE(view->currentPane());
    EXPECT_EQ(view->currentPane()->objectName(), QStringLiteral("home"));
    EXPECT_EQ(title(*view), QStringLiteral("Home"));
    EXPECT_EQ(selectedRows(*view), QStringList {QStringLiteral("Home")});
    EXPECT_FALSE(view->quitButton());
}

// A screen reader read the sidebar as a bare "list" of buttons: it is a named list whose row
// for the shown pane is selected, and only that row.
TEST_F(SettingsViewTest, TheSidebarIsANamedListThatTellsTheShownPane)
{
    const auto view = makeView();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view->sidebar());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Settings sections"));
    QStringList selected;
    for (auto *row : view->sidebar()->findChildren<HUI::NavListItem *>()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::ListItem);
        if (face->state().selected) {
            selected << face->text(QAccessible::Name);
        }
    }
    EXPECT_EQ(selected, QStringList {QStringLiteral("Home")});
}

TEST_F(SettingsViewTest, AClickShowsOnlyThatTabsPaneAtOnce)
{
    const auto view = makeView();
    for (const SettingsTab &tab : settingsTabs()) {
        SCOPED_TRACE(tab.title.toStdString());
        const QPointer<QWidget> before = view->currentPane();
        HUI::NavListItem *row = rowOf(*view, tab.title);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        // No event loop turn: the pane, title and highlight change within the click.
        ASSERT_TRUE(view->currentPane());
        EXPECT_EQ(view->currentPane()->objectName(), tab.identity);
        EXPECT_EQ(title(*view), tab.title);
        EXPECT_EQ(selectedRows(*view), QStringList {tab.title});
        if (tab.title != QLatin1String("Home")) {
            EXPECT_TRUE(before.isNull()) << "the previous pane is gone";
        }
        const QStringList identities = [&] {
            QStringList found;
            for (const SettingsTab &each : settingsTabs()) {
                if (view->findChild<QWidget *>(each.identity)) {
                    found << each.identity;
                }
            }
            return found;
        }();
        EXPECT_EQ(identities, QStringList {tab.identity});
    }
}

// Paints of widgets of one object name, and every window shown, while it watches.
class PaintsAndWindows : public QObject
{
public:
    explicit PaintsAndWindows(QString name) : name(std::move(name))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintsAndWindows() override { QCoreApplication::instance()->removeEventFilter(this); }

    int paints = 0;
    int windowsShown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == name) {
            ++paints;
        }
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            ++windowsShown;
        }
        return false;
    }

private:
    QString name;
};

TEST_F(SettingsViewTest, TheWarmUpDrawsVoiceToTextOutOfSightAndLeavesOnlyTheChosenPane)
{
    PaintsAndWindows watched(QStringLiteral("voice-to-text"));
    auto view = std::make_unique<SettingsView>(stores(), SettingsView::Options {});
    QSignalSpy warmed(view.get(), &SettingsView::warmedUp);
    view->resize(900, 800);
    view->show();
    ASSERT_TRUE(warmed.wait(10000)) << "the warm-up starts at the first frame";
    EXPECT_EQ(watched.windowsShown, 1) << "the view's own window only";
    EXPECT_GE(watched.paints, 1) << "drawn offscreen";
    EXPECT_EQ(view->selectedTab(), QStringLiteral("Home"));
    EXPECT_EQ(view->currentPane()->objectName(), QStringLiteral("home"));
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("voice-to-text"))) << "and dropped";

    // The pane itself, built again for its first visit, is the one shown.
    QTest::mouseClick(rowOf(*view, QStringLiteral("Voice to Text")), Qt::LeftButton);
    ASSERT_TRUE(view->currentPane());
    EXPECT_EQ(view->currentPane()->objectName(), QStringLiteral("voice-to-text"));
    EXPECT_TRUE(view->currentPane()->isVisible());
}

TEST_F(SettingsViewTest, ArrowKeysInTheSidebarSwitchTabs)
{
    const auto view = makeView();
    view->activateWindow();
    HUI::NavListItem *home = rowOf(*view, QStringLiteral("Home"));
    home->setFocus(Qt::TabFocusReason);
    QTest::keyClick(home, Qt::Key_Down);
    EXPECT_EQ(view->selectedTab(), QStringLiteral("General"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(view->selectedTab(), QStringLiteral("Snippets"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(view->selectedTab(), QStringLiteral("AI Shortcuts"));
    EXPECT_EQ(view->currentPane()->objectName(), QStringLiteral("ai-shortcuts"));
}

TEST_F(SettingsViewTest, TheTabSymbolsFallBackToGear)
{
    EXPECT_EQ(settingsTabSymbol(QStringLiteral("Voice to Text")), QStringLiteral("waveform"));
    EXPECT_EQ(settingsTabSymbol(QStringLiteral("Nowhere")), QStringLiteral("gear"));
}

TEST_F(SettingsViewTest, OffersQuitWhenAskedTo)
{
    const auto view = makeView({true, {}});
    ASSERT_TRUE(view->quitButton());
    EXPECT_TRUE(view->quitButton()->isVisible());
}

} // namespace
