/*
 * Builds the navigation rows, shows them in a window, then clicks, hovers, reads their accessible
 * names and states, and samples pixels from a grab. The rows differ in who decides the selection:
 * a SubNav link writes its tag into the shared Binding when clicked, while tabs and underline
 * items show what the caller marks. Geometry, visibility and pixels are only read once Shown has
 * put the row in a window and let the layout run. That window then owns the row, so rows are made
 * with new and live as long as their Shown.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Breadcrumbs.h"
#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/Header.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/SubNav.h"
#include "HaldenKit/Components/SubNavLink.h"
#include "HaldenKit/Components/TabNav.h"
#include "HaldenKit/Components/TabNavLink.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/UnderlineNav.h"
#include "HaldenKit/Components/UnderlineNavItem.h"
#include "HaldenKit/Components/UnderlineNavLoadingCounter.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

const Theme &light()
{
    return Theme::default_();
}

// Qt keeps and owns the interface it returns, so callers must not delete it.
QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// Shows widget in a window of its own, laid out at width.
struct Shown
{
    Shown(QWidget *widget, int width = 600)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        // The layout makes widget a child of window, which deletes it later, so it must come from
        // new. With zero margins the row sits at the window's origin, and positions in the row can
        // be used directly on a grab of the window.
        column->addWidget(widget);
        // Takes the spare height, so the row keeps its own height and is not stretched to 200.
        column->addStretch();
        window.resize(width, 200);
        window.show();
        QCoreApplication::processEvents();
    }
    QWidget window;
};

} // namespace

TEST(SubNav, LinksSelectByTagTypeAndValueThenRunTheirAction)
{
    Binding<int> selection(1);
    auto *bar = new SubNav(selection);
    QStringList ran;
    auto *zero = new SubNavLink(QStringLiteral("Zero"), 0, [&ran] { ran << "zero"; });
    // Two links share the tag 1 and are both selected: selection is a comparison with the binding,
    // not a single chosen link.
    auto *one = new SubNavLink(QStringLiteral("One"), 1);
    auto *alsoOne = new SubNavLink(QStringLiteral("Also one"), 1);
    // 1.0 would equal 1 under QVariant's ==, which converts numbers.
    auto *otherType = new SubNavLink(QStringLiteral("Double"), 1.0, [&ran] { ran << "double"; });
    bar->addWidget(zero).addWidget(one).addWidget(alsoOne).addWidget(otherType);
    Shown shown(bar);

    EXPECT_FALSE(zero->isSelected());
    EXPECT_TRUE(one->isSelected());
    EXPECT_TRUE(alsoOne->isSelected());
    EXPECT_FALSE(otherType->isSelected());

    // The click writes 0 to the binding, and both links follow from that: Zero becomes selected
    // and One stops being so.
    QTest::mouseClick(zero, Qt::LeftButton);
    EXPECT_EQ(selection.get(), 0);
    EXPECT_TRUE(zero->isSelected());
    EXPECT_FALSE(one->isSelected());
    // The double tag cannot go into an int selection, so the binding stays at 0, yet the link's
    // action still runs.
    QTest::mouseClick(otherType, Qt::LeftButton);
    EXPECT_EQ(selection.get(), 0) << "a tag of another type is never written";
    EXPECT_EQ(ran, (QStringList {"zero", "double"}));

    int actions = 0;
    // Outside a SubNav there is no selection to compare with or write to; the click only runs the
    // action.
    SubNavLink loose(QStringLiteral("Loose"), 0, [&actions] { ++actions; });
    loose.show();
    QTest::mouseClick(&loose, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(loose.isSelected());
}

TEST(SubNav, PositionsColoursAndName)
{
    // Takes an index and a count. A lone link is both first and last, which is why it has a value
    // of its own.
    EXPECT_EQ(subNavLinkPosition(0, 1), SubNavLinkPosition::only);
    EXPECT_EQ(subNavLinkPosition(0, 3), SubNavLinkPosition::first);
    EXPECT_EQ(subNavLinkPosition(1, 3), SubNavLinkPosition::middle);
    EXPECT_EQ(subNavLinkPosition(2, 3), SubNavLinkPosition::last);

    const Theme &t = light();
    // With both flags set the accent fill wins over the muted fill that the second flag gives on
    // its own.
    const SubNavLinkColors selected = subNavLinkColors(t, true, true);
    EXPECT_EQ(selected.text, t.fgColor.onEmphasis);
    EXPECT_EQ(selected.background, t.bgColor.accent.emphasis);
    EXPECT_EQ(subNavLinkColors(t, false, true).background, t.bgColor.muted);
    EXPECT_TRUE(subNavLinkColors(t, false, false).background.isClear());

    Binding<QString> selection(QStringLiteral("b"));
    auto *bar = new SubNav(selection);
    auto *a = new SubNavLink(QStringLiteral("A"), QStringLiteral("a"));
    auto *b = new SubNavLink(QStringLiteral("B"), QStringLiteral("b"));
    bar->addWidget(a).addWidget(b);
    // When a was added it was alone in the row, so its position has to be worked out again once b
    // joins.
    EXPECT_EQ(a->position(), SubNavLinkPosition::first);
    EXPECT_EQ(b->position(), SubNavLinkPosition::last);
    Shown shown(bar);
    EXPECT_EQ(b->height(), SubNavLink::minHeight);
    EXPECT_EQ(accessible(bar)->text(QAccessible::Name), QStringLiteral("Navigation"));
    // An empty label is kept as an empty name and does not fall back to "Navigation", the name in
    // use while no label is set.
    bar->ariaLabel(QString());
    EXPECT_EQ(accessible(bar)->text(QAccessible::Name), QString());
    EXPECT_TRUE(accessible(b)->state().selected);

    // The selected link fills with the accent.
    const QImage image = shown.window.grab().toImage();
    // Samples 4 px in from the right edge, clear of the centred text: for a link 60 px wide that
    // is 26 px right of its centre.
    const QPoint inside = b->geometry().center() + QPoint(b->width() / 2 - 4, 0);
    EXPECT_LE(colourDistance(image.pixelColor(inside), overWhite(t.bgColor.accent.emphasis)), 3);
}

TEST(TabNav, TabsShowWhatTheCallerMarksAndNameTheirCount)
{
    Binding<int> index(2);
    auto *strip = new TabNav(index, std::nullopt);
    int pressed = 0;
    auto *code = new TabNavLink(QStringLiteral("Code"), [&pressed] { ++pressed; });
    auto *issues = new TabNavLink(QStringLiteral("Issues"), [] {});
    issues->counter(0);
    auto *pulls = new TabNavLink(QStringLiteral("Pulls"), [] {});
    // An empty string still counts as a counter that was set, and so does the 0 above: the
    // accessible names become "Pulls ()" and "Issues (0)".
    pulls->counter(QString()).selected();
    auto *minus = new TabNavLink(QStringLiteral("Drafts"), [] {});
    minus->counter(-3);
    strip->addWidget(code).addWidget(issues).addWidget(pulls).addWidget(minus);
    Shown shown(strip);

    EXPECT_EQ(accessible(strip)->text(QAccessible::Name), QStringLiteral("Navigation"));
    EXPECT_EQ(accessible(issues)->text(QAccessible::Name), QStringLiteral("Issues (0)"));
    EXPECT_EQ(accessible(pulls)->text(QAccessible::Name), QStringLiteral("Pulls ()"));
    EXPECT_EQ(minus->counterLabel()->count(), QStringLiteral("-3"));
    EXPECT_EQ(accessible(code)->role(), QAccessible::PageTab);
    EXPECT_TRUE(accessible(pulls)->state().selected);
    EXPECT_FALSE(accessible(code)->state().selected);

    QTest::mouseClick(code, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    // Pressing only runs the tab's action. The caller has to mark the tab, and the index binding
    // is left at 2 as well.
    EXPECT_FALSE(code->isSelected()) << "a tab never selects itself";
    EXPECT_EQ(index.get(), 2);
    EXPECT_LT(code->x(), issues->x());
    EXPECT_EQ(code->x(), 0);

    // Selected: filled with bgColor.default and edged; the rule runs under every tab.
    const Theme &t = light();
    const QImage image = shown.window.grab().toImage();
    const QRect tab = pulls->geometry();
    // The tab's leftmost column is its edge, so the border colour is expected there and not the
    // fill.
    EXPECT_LE(colourDistance(image.pixelColor(tab.left(), tab.center().y()),
                  overWhite(t.borderColor.default_)),
        3);
    // Sampled below Code, which is not selected, at the strip's last pixel row.
    const int ruleY = strip->geometry().bottom();
    EXPECT_LE(colourDistance(image.pixelColor(code->geometry().center().x(), ruleY),
                  overWhite(t.borderColor.default_)),
        3);
}

TEST(UnderlineNav, UnderlinesCurrentAndHoveredItemsAndKeepsWidths)
{
    auto *nav = new UnderlineNav(QStringLiteral("Repository"));
    auto *code = new UnderlineNavItem(QStringLiteral("Code"));
    code->ariaCurrent(true).leadingVisual(new Icon(QStringLiteral("doc.text")));
    int selected = 0;
    auto *issues = new UnderlineNavItem(QStringLiteral("Issues"));
    issues->counter(0).onSelect([&selected] { ++selected; });
    nav->addWidget(code).addWidget(issues);
    Shown shown(nav);

    EXPECT_EQ(accessible(nav)->text(QAccessible::Name), QStringLiteral("Repository navigation"));
    EXPECT_TRUE(accessible(code)->state().selected);
    EXPECT_EQ(issues->counterLabel()->count(), QStringLiteral("0"));
    EXPECT_EQ(nav->height(), 48 + 1);

    const Theme &t = light();
    const QRect line = nav->underlineRect(code);
    EXPECT_EQ(line.height(), 2);
    // The 2 px line lies 6 and 7 px below the item, outside its rectangle, so the item cannot
    // paint it itself.
    EXPECT_EQ(line.bottom(), code->geometry().bottom() + 7);
    QImage image = shown.window.grab().toImage();
    EXPECT_LE(colourDistance(image.pixelColor(line.center()),
                  overWhite(t.components.underlineNav.borderColor.active)),
        3);
    // At rest an item that is not current has no line. The wide tolerance of 40 lets a faint tint
    // pass, unlike the 3 used for the current item.
    EXPECT_LE(colourDistance(image.pixelColor(nav->underlineRect(issues).center()),
                  overWhite(t.bgColor.default_)),
        40);

    hover(issues, true);
    // The earlier image is a snapshot, so the hover only shows in a new grab.
    image = shown.window.grab().toImage();
    EXPECT_LE(colourDistance(image.pixelColor(nav->underlineRect(issues).center()),
                  overWhite(t.components.underlineNav.borderColor.hover)),
        8);
    hover(issues, false);

    const int width = issues->width();
    issues->ariaCurrent(true);
    // Lets a pending layout run first; otherwise the old width would be read and the check would
    // pass without testing anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(issues->width(), width) << "the label is as wide as its semibold form";
    QTest::mouseClick(issues, Qt::LeftButton);
    EXPECT_EQ(selected, 1);
}

TEST(UnderlineNav, LoadingCountersReplaceCountsOnlyInsideARow)
{
    auto *nav = new UnderlineNav(QString());
    auto *counted = new UnderlineNavItem(QStringLiteral("Counted"));
    counted->counter(5);
    auto *plain = new UnderlineNavItem(QStringLiteral("Plain"));
    nav->addWidget(counted).addWidget(plain);
    Shown shown(nav);
    // The name is the label followed by " navigation", so an empty label leaves the leading space.
    EXPECT_EQ(accessible(nav)->text(QAccessible::Name), QStringLiteral(" navigation"));

    // Only an item with a count gets a loading counter. The count label is hidden, not deleted,
    // which lets the switch back bring it up again. isVisible() needs a shown window, so this has
    // to come after Shown.
    nav->loadingCounters(true);
    ASSERT_NE(counted->loadingCounter(), nullptr);
    EXPECT_TRUE(counted->loadingCounter()->isVisible());
    EXPECT_FALSE(counted->counterLabel()->isVisible());
    EXPECT_EQ(plain->loadingCounter(), nullptr);
    EXPECT_EQ(plain->counterLabel(), nullptr);
    nav->loadingCounters(false);
    EXPECT_TRUE(counted->counterLabel()->isVisible());
    EXPECT_FALSE(counted->loadingCounter()->isVisible());

    // It has a count but no row to tell it about loading, so no loading counter is made.
    UnderlineNavItem loose(QStringLiteral("Loose"));
    loose.counter(3);
    EXPECT_EQ(loose.loadingCounter(), nullptr);

    // The opacity falls from 1 at 0 to 0.2 at 1 and then climbs back the same way, so 0.5 and 1.5
    // give equal values.
    EXPECT_DOUBLE_EQ(underlineNavPulseOpacity(0), 1);
    EXPECT_NEAR(underlineNavPulseOpacity(1), 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(underlineNavPulseOpacity(0.5), underlineNavPulseOpacity(1.5));
}

TEST(Breadcrumbs, EarlierPlacesWithActionsAreLinksAndTheLastIsText)
{
    struct Case
    {
        const char *name;
        std::vector<bool> actions;
        QStringList shape; // L link, T text, / separator
    };
    // The last place is text even when it has an action, and an earlier one without an action is
    // text too. Separators stand only between places: three places give five parts, one gives no
    // separator.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one current place", {true}, {"T"}},
        {"two linked then current", {true, true, true}, {"L", "/", "L", "/", "T"}},
        {"a middle place without an action", {true, false, true}, {"L", "/", "T", "/", "T"}},
    };
    for (const Case &c : cases) {
        std::vector<BreadcrumbItem> items;
        for (size_t i = 0; i < c.actions.size(); ++i) {
            // An empty std::function stands for a place without an action.
            items.push_back({QStringLiteral("Place %1").arg(i),
                c.actions[i] ? std::function<void()>([] {}) : std::function<void()>()});
        }
        Breadcrumbs row(items);
        QStringList shape;
        // The order of the checks matters. Text is recognised by type first; of the rest, a link
        // accepts focus, and what is left counts as a separator.
        for (QWidget *part : row.parts()) {
            if (auto *text = qobject_cast<Text *>(part)) {
                EXPECT_EQ(text->resolvedColor(), light().fgColor.default_) << c.name;
                shape << "T";
            } else if (part->focusPolicy() != Qt::NoFocus) {
                shape << "L";
            } else {
                shape << "/";
            }
        }
        EXPECT_EQ(shape, c.shape) << c.name;
    }

    int opened = 0;
    int current = 0;
    auto *row = new Breadcrumbs({{QStringLiteral("Settings"), [&opened] { ++opened; }},
        {QStringLiteral("Shortcuts"), [&current] { ++current; }}});
    Shown shown(row);
    QWidget *link = row->parts().front();
    QTest::mouseClick(link, Qt::LeftButton);
    // The current place was given an action as well, and clicking it must not run it.
    QTest::mouseClick(row->parts().back(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(accessible(link)->role(), QAccessible::Link);
}

TEST(Header, ItemsSitLeftAFullItemTakesTheRestAndLinksFollowTheirAction)
{
    auto *header = new Header;
    auto *first = new HeaderItem(new Text(QStringLiteral("One")));
    auto *second = new HeaderItem(new Text(QStringLiteral("Two")));
    // The true makes this item take the spare width, which pushes the item after it to the far
    // end.
    auto *fill = new HeaderItem(new Text(QStringLiteral("Fill")), true);
    auto *last = new HeaderItem(new Text(QStringLiteral("Last")));
    header->addItem(first).addItem(second).addItem(fill).addItem(last);
    Shown shown(header, 800);
    EXPECT_EQ(header->width(), 800);
    EXPECT_EQ(first->x(), 16);
    EXPECT_EQ(second->x(), first->geometry().right() + 1);
    // right() is the last column inside, so with 16 px kept free of 800 it is 783. Items touch one
    // another: the next x is the previous right() + 1.
    EXPECT_EQ(last->geometry().right(), 800 - 16 - 1);
    EXPECT_EQ(fill->geometry().right() + 1, last->x());

    const Theme &t = light();
    // The Text sets no colour or font of its own, so both values show what the header hands down.
    auto *text = static_cast<Text *>(first->content());
    EXPECT_EQ(text->resolvedColor(), t.components.header.fgColor.default_);
    EXPECT_EQ(text->resolvedFont().pixelSize(), 14);

    int clicks = 0;
    auto *link = new HeaderLink(QStringLiteral("Home"), [&clicks] { ++clicks; });
    auto *inert = new HeaderLink(QStringLiteral("Label"));
    auto *bar = new Header;
    bar->addItem(new HeaderItem(link)).addItem(new HeaderItem(inert));
    Shown other(bar);
    auto *linkText = static_cast<Text *>(link->content());
    // A link with an action rests in the logo colour and takes the header's default colour only
    // while hovered.
    EXPECT_EQ(linkText->resolvedColor(), t.components.header.fgColor.logo);
    EXPECT_EQ(linkText->resolvedFont().weight(), QFont::DemiBold);
    hover(link, true);
    EXPECT_EQ(linkText->resolvedColor(), t.components.header.fgColor.default_);
    hover(link, false);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(inert->cursor().shape(), Qt::ArrowCursor);
    // Without an action the link stays out of keyboard focus and keeps the arrow cursor, though
    // when hovered its text has the same colour as a hovered working link.
    EXPECT_EQ(inert->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(accessible(link)->role(), QAccessible::Link);
    hover(inert, true);
    EXPECT_EQ(static_cast<Text *>(inert->content())->resolvedColor(),
        t.components.header.fgColor.default_);
}
