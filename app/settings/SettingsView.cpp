#include "app/settings/SettingsView.h"

#include "app/settings/AIShortcutsView.h"
#include "app/settings/AppearanceView.h"
#include "app/settings/AudioView.h"
#include "app/settings/DiscordCommunityCard.h"
#include "app/settings/GeneralView.h"
#include "app/settings/HomeView.h"
#include "app/settings/HotkeysView.h"
#include "app/settings/SettingsTab.h"
#include "app/settings/TextSnippetsSettingsView.h"
#include "app/settings/VoiceToTextSettingsView.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/SplitPageLayout.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString homeTab = QStringLiteral("Home");
// The dictionary's soft limit: past it the counter turns red, nothing is cut.
constexpr int dictionaryMaxCharacters = 1000;

} // namespace

SettingsView::SettingsView(SettingsStores stores, Options options, QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , stores(stores)
    , showOnboarding(options.showOnboarding)
    , portal(new HUI::PortalContainerView)
{
    auto *sidebarColumn = new QWidget;
    auto *sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->setSpacing(0);
    navigation = new HUI::NavList;
    navigation->selectsOnFocus(true);
    // Named, or a screen reader meets the sidebar as a bare "list".
    navigation->setAccessibleName(QStringLiteral("Settings sections"));
    for (const SettingsTab &tab : settingsTabs()) {
        auto *row = new HUI::NavListItem(tab.title);
        row->leadingIcon(tab.symbol).action([this, title = tab.title] { selectTab(title); });
        navigation->addItem(row);
        rows.push_back(row);
    }
    sidebarLayout->addWidget(navigation, 1);
    const int margin = int(theme().spacing().small);
    if (!options.communityURL.isEmpty()) {
        auto *card = new DiscordCommunityCard(options.communityURL);
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(margin, margin, margin, margin);
        holder->addWidget(card);
        sidebarLayout->addLayout(holder);
    }
    if (options.quitButton) {
        quit = new HUI::Button(QStringLiteral("Quit Tavrin"), [] { QApplication::quit(); });
        quit->setObjectName(QStringLiteral("quitButton"));
        quit->block(true);
        auto *holder = new QHBoxLayout;
        holder->setContentsMargins(margin, margin, margin, margin);
        holder->addWidget(quit);
        sidebarLayout->addLayout(holder);
    }

    auto *sidebar = new HUI::SplitPageLayoutPane(sidebarColumn);
    // No minWidth: the pane would take it as its width, and 256 fits the 700 px minimum window.
    sidebar->width(HUI::SplitPaneWidth::small)
        .position(HUI::SplitPanePosition::start)
        .padding(HUI::SplitLayoutPadding::none)
        .divider(HUI::SplitDivider::line);

    auto *contentArea = new QWidget;
    contentArea->setObjectName(QStringLiteral("settingsContent"));
    contentColumn = new QVBoxLayout(contentArea);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);

    auto *split = new QWidget;
    auto *row = new QHBoxLayout(split);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sidebar);
    row->addWidget(contentArea, 1);

    page = new HUI::SplitPageLayout(split);
    page->withTitleBar(homeTab);
    portal->setContent(page);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(portal);

    selectTab(homeTab);
    page->installEventFilter(this);
    // The sidebar comes first in the focus chain; Tab from it enters the pane.
    setFocusProxy(navigation);
}

bool SettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == page && event->type() == QEvent::Paint && !warmUpStarted) {
        warmUpStarted = true;
        page->removeEventFilter(this);
        if (stores.aiShortcuts) {
            warmUp = AIShortcutsView::warmUpSteps(*stores.aiShortcuts, this);
        }
        warmUp.push_back([this] { rehearse(QStringLiteral("Voice to Text")); });
        // A zero timer runs after this frame has been drawn and sent.
        QTimer::singleShot(0, this, &SettingsView::warmUpNext);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsView::warmUpNext()
{
    if (warmUp.empty()) {
        return;
    }
    const std::function<void()> step = std::move(warmUp.front());
    warmUp.erase(warmUp.begin());
    step();
    if (!warmUp.empty()) {
        QTimer::singleShot(0, this, &SettingsView::warmUpNext);
    } else {
        emit warmedUp();
    }
}

// Builds the pane out of sight at the size it would be shown, draws it offscreen and drops it,
// a step each: its first visit finds its words shaped, its lines broken and its glyphs drawn,
// which made that visit of a pane of long texts twice as costly as the later ones.
void SettingsView::rehearse(const QString &title)
{
    if (title == chosen || !pane) {
        return;
    }
    QWidget *made = makePane(title);
    if (!made) {
        return;
    }
    // A hidden child of the content area: the theme and fonts of the pane it stands in for.
    made->setParent(pane->parentWidget());
    made->setGeometry(pane->geometry());
    rehearsal = made;
    warmUp.insert(warmUp.begin(),
        {[this] {
             if (rehearsal) {
                 const qreal ratio = devicePixelRatioF();
                 QImage scratch(rehearsal->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                 scratch.setDevicePixelRatio(ratio);
                 scratch.fill(Qt::transparent);
                 rehearsal->render(&scratch);
             }
         },
            [this] { delete rehearsal; }});
}

void SettingsView::selectTab(const QString &title)
{
    if (title == chosen && pane) {
        return;
    }
    chosen = title;
    // A pane being rehearsed goes: only the chosen one exists once the click is handled.
    delete rehearsal;
    for (HUI::NavListItem *row : rows) {
        row->selected(row->label() == title);
    }
    page->withTitleBar(title);
    // Destroy before building: the old pane's transient state goes with it.
    delete pane;
    pane = makePane(title);
    if (pane) {
        contentColumn->addWidget(pane, 1);
        pane->show();
    }
    emit tabChanged(title);
}

QWidget *SettingsView::makePane(const QString &title)
{
    const auto &tabs = settingsTabs();
    const auto tab = std::find_if(
        tabs.begin(), tabs.end(), [&](const SettingsTab &each) { return each.title == title; });
    if (tab == tabs.end()) {
        return nullptr;
    }
    QWidget *made = nullptr;
    if (tab->identity == QLatin1String("home")) {
        made = new HomeView(stores);
    } else if (tab->identity == QLatin1String("general")) {
        made = new GeneralView(stores, showOnboarding);
    } else if (tab->identity == QLatin1String("appearance")) {
        made = new AppearanceView(*stores.themeManager, *stores.defaults);
    } else if (tab->identity == QLatin1String("audio")) {
        made = new AudioView(*stores.audioManager);
    } else if (tab->identity == QLatin1String("hotkeys")) {
        made = new HotkeysView(*stores.shortcuts);
    } else if (tab->identity == QLatin1String("voice-to-text")) {
        made = new VoiceToTextSettingsView(stores, dictionaryMaxCharacters);
    } else if (tab->identity == QLatin1String("ai-shortcuts")) {
        made = new AIShortcutsView(stores);
    } else if (tab->identity == QLatin1String("snippets")) {
        made = new TextSnippetsSettingsView(stores);
    } else {
        made = new QWidget;
    }
    made->setObjectName(tab->identity);
    return made;
}
