/*
 * Builds a gallery page with five sections, one for each kind of navigation bar, filled with fixed
 * sample data. The constructor runs the add methods once; each asks the base page for a section
 * box, builds its component on the heap and hands it to place(). Some widgets first go through
 * named(), which ties a string key to them and returns the same widget, so it can wrap an
 * expression in the middle of a call. The callbacks are empty lambdas, so a click runs no code of
 * the page.
 */
#include "HaldenKit/Testing/NavigationBarsGalleryPage.h"

#include "HaldenKit/Components/Breadcrumbs.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Header.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/SubNav.h"
#include "HaldenKit/Components/SubNavLink.h"
#include "HaldenKit/Components/TabNav.h"
#include "HaldenKit/Components/TabNavLink.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/UnderlineNav.h"
#include "HaldenKit/Components/UnderlineNavItem.h"

namespace HUI {

NavigationBarsGalleryPage::NavigationBarsGalleryPage(QWidget *parent)
    : GalleryPage(QStringLiteral("Navigation bars"), parent)
{
    addSubNav();
    addTabNav();
    addUnderlineNav();
    addBreadcrumbs();
    addHeader();
}

void NavigationBarsGalleryPage::addSubNav()
{
    QWidget *box = section(QStringLiteral("SubNav"));
    // The bound value 1 picks the link built with index 1, so "Open" is the selected one. It also
    // carries the name subnav.selected; if the value changes, the name has to move with it.
    auto *bar = new SubNav(Binding<int>(1));
    bar->addWidget(new SubNavLink(QStringLiteral("All"), 0))
        .addWidget(
            named(QStringLiteral("subnav.selected"), new SubNavLink(QStringLiteral("Open"), 1)))
        .addWidget(new SubNavLink(QStringLiteral("Closed"), 2))
        .actions(new Button(QStringLiteral("New"), [] {}));
    bar->setFixedWidth(600);
    place(box, bar);
}

void NavigationBarsGalleryPage::addTabNav()
{
    QWidget *box = section(QStringLiteral("TabNav"));
    auto *strip = new TabNav(Binding<int>(0), std::nullopt);
    auto *general = named(
        QStringLiteral("tabnav.selected"), new TabNavLink(QStringLiteral("General"), [] {}));
    // Selection is set on the link itself, in addition to the bound index 0 that the strip gets.
    // Both point at the first tab, so change them together.
    general->selected().leadingVisual(new Icon(QStringLiteral("gearshape")));
    auto *history = new TabNavLink(QStringLiteral("History"), [] {});
    history->counter(12);
    strip->addWidget(general).addWidget(history).addWidget(
        new TabNavLink(QStringLiteral("About"), [] {}));
    strip->setFixedWidth(600);
    place(box, named(QStringLiteral("tabnav"), strip));
}

void NavigationBarsGalleryPage::addUnderlineNav()
{
    QWidget *box = section(QStringLiteral("UnderlineNav"));
    auto *nav = new UnderlineNav(QStringLiteral("Notes"));
    auto *all = named(
        QStringLiteral("underline.current"), new UnderlineNavItem(QStringLiteral("All notes")));
    all->ariaCurrent(true).leadingVisual(new Icon(QStringLiteral("doc.text"))).counter(24);
    auto *pinned = new UnderlineNavItem(QStringLiteral("Pinned"));
    pinned->leadingVisual(new Icon(QStringLiteral("pin.fill"))).counter(3);
    nav->addWidget(all).addWidget(pinned).addWidget(new UnderlineNavItem(QStringLiteral("Trash")));
    nav->setFixedWidth(600);
    place(box, named(QStringLiteral("underline"), nav));

    auto *loading = new UnderlineNav(QStringLiteral("Loading"));
    // The items below still get counters, 8 and 2, so this sample covers the loading state for
    // items that do have counts.
    loading->variant(UnderlineNavVariant::flush).loadingCounters(true);
    auto *first = new UnderlineNavItem(QStringLiteral("Inbox"));
    first->ariaCurrent(true).counter(8);
    auto *second = new UnderlineNavItem(QStringLiteral("Sent"));
    second->counter(2);
    loading->addWidget(first).addWidget(second);
    loading->setFixedWidth(600);
    place(box, loading);
}

void NavigationBarsGalleryPage::addBreadcrumbs()
{
    QWidget *box = section(QStringLiteral("Breadcrumbs"));
    // The last crumb gets an empty callback, {}, where the first two get a lambda that does
    // nothing. Only the empty one can be told apart as having no action, which suits the place the
    // user is already at.
    place(box,
        named(QStringLiteral("breadcrumbs"),
            new Breadcrumbs({{QStringLiteral("Settings"), [] {}},
                {QStringLiteral("AI Shortcuts"), [] {}}, {QStringLiteral("Summarize"), {}}})));
}

void NavigationBarsGalleryPage::addHeader()
{
    QWidget *box = section(QStringLiteral("Header"));
    auto *header = new Header;
    header->addItem(new HeaderItem(new HeaderLink(QStringLiteral("Tavrin"), [] {})))
        .addItem(new HeaderItem(new HeaderLink(QStringLiteral("Notes"), [] {})))
        .addItem(new HeaderItem(new Text(QStringLiteral("Search")), true))
        .addItem(new HeaderItem(new Text(QStringLiteral("Account"))));
    header->setFixedWidth(600);
    place(box, named(QStringLiteral("header"), header));
}

} // namespace HUI
