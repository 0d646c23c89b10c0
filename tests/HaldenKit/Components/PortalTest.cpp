/*
 * Follows floating content from the widget that declares it to the container that shows it.
 * PortalContainer keeps an ordered list of ids with their widgets and signals additions and
 * removals; Portal and StablePortal register their content there when shown and withdraw it when
 * hidden. The portal tests use OverlayWindow for a container, its view and a page layout to put
 * the portal in. A portal finds its container by its place in the widget tree, so it has to be
 * parented before it is shown.
 */
#include "OverlayFixture.h"

#include "HaldenKit/Components/Portal.h"
#include "HaldenKit/Components/StablePortal.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

TEST(PortalContainer, AddReplaceRemoveAndClearKeepOneEntryPerIdNewestOnTop)
{
    PortalContainer container;
    QSignalSpy changed(&container, &PortalContainer::contentsChanged);
    QSignalSpy removed(&container, &PortalContainer::contentRemoved);
    // These live on the stack, so removing or replacing an entry must leave its widget undeleted.
    QWidget a, b, c;
    const QUuid one = QUuid::createUuid();
    const QUuid two = QUuid::createUuid();

    container.addContent(&a, one);
    container.addContent(&b, two);
    EXPECT_EQ(container.ids(), (std::vector<QUuid> {one, two}));

    // Reusing an id drops the old entry and appends the new one. ids() runs from bottom to top, so
    // one moves from first to last.
    container.addContent(&c, one);
    EXPECT_EQ(container.ids(), (std::vector<QUuid> {two, one})) << "a replaced entry goes on top";
    EXPECT_EQ(container.content(one), &c);
    ASSERT_EQ(removed.count(), 1);
    // The signal's arguments are the id, the widget, and whether the removal came from a clear.
    EXPECT_EQ(removed.at(0).at(1).value<QWidget *>(), &a);

    container.removeContent(QUuid::createUuid());
    EXPECT_EQ(container.ids().size(), 2u);
    // Three additions and one removal of an unknown id make 4, although the last removed nothing.
    EXPECT_EQ(changed.count(), 4) << "every call notifies, also one that changed nothing";

    container.clearAllContent();
    EXPECT_TRUE(container.isEmpty());
    ASSERT_EQ(removed.count(), 3);
    // Entry 0 is the earlier replacement, so the clear starts at 1. It works from the top down,
    // and one was on top.
    EXPECT_EQ(removed.at(1).at(0).toUuid(), one) << "the top entry hears first";
    EXPECT_TRUE(removed.at(2).at(2).toBool()) << "reported as cleared";
    container.clearAllContent();
    // Both clears notify, the second one on an empty container.
    EXPECT_EQ(changed.count(), 6);
}

TEST(Portal, MountsWhileShownUnderAContainerAndOnlyThere)
{
    OverlayWindow w;
    auto *content = new QWidget;
    auto *portal = new Portal;
    portal->setContent(content);
    bool heldWhenMounted = false;
    int mounts = 0;
    portal->onMount([&] {
        ++mounts;
        // Looks into the container while the callback is running, because a check made after
        // show() could not tell which of the two came first.
        heldWhenMounted = w.container()->contains(portal->id());
    });
    w.pageLayout->addWidget(portal);
    // An explicit show() mounts the portal at once, so the checks below need no event processing.
    portal->show();
    EXPECT_TRUE(heldWhenMounted) << "onMount runs after the content was handed over";
    // The content moves to the container's view, while the portal stays in the page layout as a
    // placeholder without size.
    EXPECT_EQ(content->parentWidget(), w.view);
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(portal->size(), QSize(0, 0));
    const QUuid id = portal->id();

    portal->hide();
    EXPECT_TRUE(w.container()->isEmpty());
    EXPECT_FALSE(content->isVisible());
    portal->show();
    EXPECT_EQ(portal->id(), id) << "one id for the portal's life";
    // The callback runs on every showing, not just the first.
    EXPECT_EQ(mounts, 2);

    // The portal is showing at this point, so its destruction has to withdraw the entry without a
    // hide() beforehand.
    delete portal;
    EXPECT_TRUE(w.container()->isEmpty());

    // Outside any container: nothing is shown, onMount still runs.
    QWidget loose;
    auto *stray = new Portal(&loose);
    stray->setContent(new QWidget);
    int strayMounts = 0;
    stray->onMount([&] { ++strayMounts; });
    loose.show();
    EXPECT_FALSE(stray->isMounted());
    EXPECT_EQ(strayMounts, 1);
}

TEST(Portal, APortalInsideFloatingContentMountsInTheSameContainerAbove)
{
    OverlayWindow w;
    auto *outer = new Portal;
    auto *entry = new QWidget;
    auto *inner = new Portal(entry);
    inner->setContent(new QWidget);
    outer->setContent(entry);
    w.pageLayout->addWidget(outer);
    // The outer portal must be shown first: that puts entry under the container's view, and only
    // then does the inner portal have a container above it. Mounted second, it ends up on top.
    outer->show();
    inner->show();
    EXPECT_TRUE(inner->isMounted());
    EXPECT_EQ(inner->containerView(), w.view);
    EXPECT_EQ(w.container()->ids(), (std::vector<QUuid> {outer->id(), inner->id()}));
}

TEST(Portal, AClearTakesTheContentBackAndSaysSo)
{
    OverlayWindow w;
    auto *portal = new Portal;
    portal->setContent(new QWidget);
    w.pageLayout->addWidget(portal);
    portal->show();
    QSignalSpy unmounted(portal, &Portal::unmounted);
    w.container()->clearAllContent();
    ASSERT_EQ(unmounted.count(), 1);
    // The argument is true because the container was cleared.
    EXPECT_TRUE(unmounted.at(0).at(0).toBool());
    EXPECT_FALSE(portal->isMounted());
    // The content returns to the portal as its parent, so it is not left behind in the container's
    // view.
    EXPECT_EQ(portal->content()->parentWidget(), portal);
}

TEST(StablePortal, HoldsItsContentUnderTheCallersIdAndNothingOutsideAContainer)
{
    struct Case
    {
        const char *name;
        // Both factories return the same pointer type, so a single test body serves either
        // spelling of the class.
        std::function<HUI::StablePortal *(const QUuid &, QWidget *)> make;
    };
    const Case cases[] = {
        {"in the library's namespace",
            [](const QUuid &id, QWidget *content) { return new HUI::StablePortal(id, content); }},
        {"at library level",
            [](const QUuid &id, QWidget *content) { return new ::StablePortal(id, content); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OverlayWindow w;
        const QUuid id = QUuid::createUuid();
        auto *content = new QWidget;
        HUI::StablePortal *portal = c.make(id, content);
        EXPECT_EQ(portal->id(), id) << "readable afterwards";
        w.pageLayout->addWidget(portal);
        portal->show();
        EXPECT_EQ(w.container()->ids(), std::vector<QUuid> {id});
        EXPECT_EQ(w.container()->content(id), content);
        EXPECT_EQ(portal->size(), QSize(0, 0)) << "takes no room where it stands";

        portal->hide();
        EXPECT_TRUE(w.container()->isEmpty());
        const QUuid next = QUuid::createUuid();
        // The id is changed while the portal is hidden and no entry exists under the old one; the
        // next show() registers the new id.
        portal->setId(next);
        portal->show();
        EXPECT_EQ(w.container()->ids(), std::vector<QUuid> {next}) << "the next showing's id";

        // The same portal with no container view above it shows nothing.
        QWidget stray;
        auto *lost = c.make(QUuid::createUuid(), new QWidget);
        // Changing the parent hides a widget, so the portal needs its own show() afterwards.
        lost->setParent(&stray);
        stray.show();
        lost->show();
        EXPECT_FALSE(lost->isMounted());
        EXPECT_FALSE(lost->content()->isVisible());
    }
}
