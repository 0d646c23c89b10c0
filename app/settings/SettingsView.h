#pragma once

#include "app/settings/SettingsStores.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace HUI {
class Button;
class NavList;
class NavListItem;
class PortalContainerView;
class SplitPageLayout;
} // namespace HUI

// The settings window's content: the sidebar of eight tabs and the pane of the chosen one, under
// a title bar that names it. Only the chosen pane exists; switching builds the next one afresh
// from the stores. Menus and overlays of the panes float in the view's portal layer.
class SettingsView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    struct Options
    {
        // Where the desktop has no tray, the window is the only way to quit.
        bool quitButton = false;
        // Empty: no community card.
        QString communityURL {};
        // Brings up the onboarding (the shell's), after the General pane reset its progress.
        std::function<void()> showOnboarding {};
    };

    SettingsView(SettingsStores stores, Options options, QWidget *parent = nullptr);

    QString selectedTab() const { return chosen; }
    // Shows the tab's pane at once; a title that names no tab leaves the content empty.
    void selectTab(const QString &title);
    QWidget *currentPane() const { return pane; }
    HUI::NavList *sidebar() const { return navigation; }
    HUI::SplitPageLayout *pageLayout() const { return page; }
    HUI::Button *quitButton() const { return quit; }

signals:
    void tabChanged(const QString &title);
    // The warm-up after the first frame has run its last step.
    void warmedUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makePane(const QString &title);
    void warmUpNext();
    void rehearse(const QString &title);

    SettingsStores stores;
    std::function<void()> showOnboarding;
    QString chosen;
    HUI::PortalContainerView *portal;
    HUI::SplitPageLayout *page = nullptr;
    HUI::NavList *navigation = nullptr;
    std::vector<HUI::NavListItem *> rows;
    QVBoxLayout *contentColumn = nullptr;
    QPointer<QWidget> pane;
    HUI::Button *quit = nullptr;
    // What the panes' first showings would load, done one short step per turn of the event loop
    // once the window has drawn; empty and done once started.
    std::vector<std::function<void()>> warmUp;
    bool warmUpStarted = false;
    // The pane the warm-up builds and draws out of sight, between its steps.
    QPointer<QWidget> rehearsal;
};
