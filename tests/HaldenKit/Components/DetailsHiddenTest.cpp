/*
 * Checks widgets that show, hide or scroll their content: the collapsible Details with its summary
 * and content, the Hidden wrappers, and the scrollable region. Each test changes a state, lets the
 * event loop or the animations catch up, and then reads visibility, positions or the accessibility
 * tree. That middle step matters because layouts and unfolding finish later than the call that
 * starts them. The Details tests mostly share a small window fixture, while the others build their
 * own column of widgets.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Details.h"
#include "HaldenKit/Components/DetailsContent.h"
#include "HaldenKit/Components/DetailsSummary.h"
#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/Hidden.h"
#include "HaldenKit/Components/HiddenOnSize.h"
#include "HaldenKit/Components/ScrollableRegion.h"
#include "HaldenKit/Components/Text.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// A container holding one summary and one content body, laid out in a shown window.
struct Disclosure
{
    // Expects a container made with new: adding it to the window's layout makes it a child of the
    // window, which deletes it with its parts. Events are processed at the end so that geometry
    // and visibility are settled before the first check.
    explicit Disclosure(Details *container) : details(container)
    {
        summary = new DetailsSummary(QStringLiteral("Advanced"));
        body = new QLabel(QStringLiteral("Body"));
        content = new DetailsContent(body);
        details->addWidget(summary).addWidget(content);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(details);
        column->addStretch();
        window.resize(400, 300);
        window.show();
        QCoreApplication::processEvents();
    }

    // Presses far to the right of the short label, so the whole width of the summary has to react,
    // not just its text.
    void click() { QTest::mouseClick(summary, Qt::LeftButton, {}, QPoint(300, 10)); }
    // Ends the running unfold and chevron turn at once.
    void settle()
    {
        for (QVariantAnimation *a :
            {content->animator()->animation(), summary->chevronAnimation()}) {
            // Moving a stopped animation would still change its current value, so one that is not
            // running is left alone.
            if (a->state() == QAbstractAnimation::Running) {
                a->setCurrentTime(a->duration());
            }
        }
        // Lets layout work triggered by the animations' end finish before the caller checks
        // anything.
        QCoreApplication::processEvents();
    }

    QWidget window;
    Details *details;
    DetailsSummary *summary;
    DetailsContent *content;
    QLabel *body;
};

} // namespace

TEST(Details, ClicksOnTheSummaryOpenAndCloseAndTurnTheChevron)
{
    Disclosure d(new Details);
    EXPECT_FALSE(d.content->isVisible());
    EXPECT_EQ(d.summary->chevronAngle(), 0);

    d.click();
    EXPECT_TRUE(d.details->isOpen());
    // Half-way the body is partly unfolded and the chevron partly turned.
    d.content->animator()->animation()->setCurrentTime(100);
    // The chevron has an animation of its own, so moving the content's animation to 100 does not
    // move it.
    d.summary->chevronAnimation()->setCurrentTime(100);
    // The content already counts as visible while it is only partly unfolded.
    EXPECT_TRUE(d.content->isVisible());
    EXPECT_GT(d.summary->chevronAngle(), 0);
    EXPECT_LT(d.summary->chevronAngle(), 90);
    d.settle();
    EXPECT_TRUE(d.content->isVisible());
    EXPECT_EQ(d.summary->chevronAngle(), 90);

    d.click();
    d.settle();
    EXPECT_FALSE(d.details->isOpen());
    // Checked after settling because the body has to fold up before it is hidden.
    EXPECT_FALSE(d.content->isVisible());
    EXPECT_EQ(d.summary->chevronAngle(), 0);
}

TEST(Details, OwnedAndBoundOpenStates)
{
    // defaultOpen returns the container by reference, hence the address-of. It is set before the
    // window is shown, so the container appears fully open, with the chevron at 90 and no
    // animation to settle.
    Disclosure opened(&(new Details)->defaultOpen(true));
    EXPECT_TRUE(opened.content->isVisible());
    EXPECT_EQ(opened.summary->chevronAngle(), 90);
    // After showing, defaultOpen no longer changes the flag.
    opened.details->defaultOpen(false);
    EXPECT_TRUE(opened.details->isOpen());

    Binding<bool> open(true);
    Disclosure bound(new Details(open));
    EXPECT_TRUE(bound.content->isVisible());
    bound.click();
    // The click writes through the binding, so the caller sees the new value before the folding
    // has finished.
    EXPECT_FALSE(open.get());
    bound.settle();
    EXPECT_FALSE(bound.content->isVisible());
    // The caller's own write shows at once, without the unfold animation.
    open.set(true);
    // There is no settle between the write and these checks; a running animation here would mean
    // the caller's write was treated like a click.
    EXPECT_NE(bound.content->animator()->animation()->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(bound.content->isVisible());

    Binding<bool> closed(false);
    Disclosure ignored(&(new Details(closed))->defaultOpen(true));
    // A bound value wins over defaultOpen, even when that is set before showing.
    EXPECT_FALSE(ignored.details->isOpen());
    EXPECT_FALSE(ignored.content->isVisible());
}

TEST(Details, NestedContainersAndPartsOutsideOne)
{
    Disclosure outer(new Details);
    auto *inner = new Details;
    auto *innerSummary = new DetailsSummary(QStringLiteral("Inner"));
    auto *innerContent = new DetailsContent(new QLabel(QStringLiteral("Inner body")));
    inner->addWidget(innerSummary).addWidget(innerContent);
    outer.body->deleteLater();
    // The cast is valid only as long as DetailsContent arranges its body in a QVBoxLayout.
    static_cast<QVBoxLayout *>(outer.content->layout())->addWidget(inner);
    outer.click();
    outer.settle();
    EXPECT_TRUE(outer.details->isOpen());
    // Parts belong to the nearest container above them, so opening the outer one leaves the inner
    // one closed and its body hidden.
    EXPECT_FALSE(inner->isOpen());
    EXPECT_FALSE(innerContent->isVisible());

    // With no Details above them, a summary ignores clicks and a content body stays hidden.
    QWidget loose;
    auto *column = new QVBoxLayout(&loose);
    auto *summary = new DetailsSummary(QStringLiteral("Alone"));
    auto *content = new DetailsContent(new QLabel(QStringLiteral("Never")));
    column->addWidget(summary);
    column->addWidget(content);
    loose.show();
    QTest::mouseClick(summary, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(summary->chevronAngle(), 0);
    EXPECT_FALSE(content->isVisible());
}

TEST(Details, PaddingTableAndChevronSetting)
{
    const QMarginsF fallback(20, 16, 20, 16);
    const Qt::Edges all = Qt::TopEdge | Qt::LeftEdge | Qt::BottomEdge | Qt::RightEdge;
    struct Case
    {
        const char *name;
        Qt::Edges edges;
        // No length means the existing padding is kept, which is different from a length of 0.
        std::optional<double> length;
        std::optional<QMarginsF> expected;
    };
    // Margins read left, top, right, bottom. A pair of opposite edges sets those two sides and
    // clears the others, so vertical 4 gives (0, 4, 0, 4). One or three edges select the default.
    const Case cases[] = {
        {"all edges", all, 8, QMarginsF(8, 8, 8, 8)},
        {"vertical pair", Qt::TopEdge | Qt::BottomEdge, 4, QMarginsF(0, 4, 0, 4)},
        {"horizontal pair", Qt::LeftEdge | Qt::RightEdge, 10, QMarginsF(10, 0, 10, 0)},
        {"a single edge gives the default", Qt::TopEdge, 8, fallback},
        {"three edges give the default", Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge, 8, fallback},
        {"no length keeps what was there", all, std::nullopt, QMarginsF(1, 2, 3, 4)},
    };
    for (const Case &c : cases) {
        // The starting margins 1, 2, 3, 4 all differ from each other and from the fallback, so a
        // result shows which source was used and whether sides were swapped.
        EXPECT_EQ(detailsPadding(QMarginsF(1, 2, 3, 4), fallback, c.edges, c.length), c.expected)
            << c.name;
    }

    Disclosure d(&(new Details)->showChevron(false));
    EXPECT_EQ(d.summary->effectivePadding(), QMarginsF(20, 16, 20, 16));
    // The body has no top padding; the space above it comes from the summary's bottom padding of
    // 16.
    EXPECT_EQ(d.content->effectivePadding(), QMarginsF(20, 0, 20, 20));
    EXPECT_FALSE(d.summary->showsChevron());
    // Without the chevron the label starts at the leading padding.
    EXPECT_EQ(d.summary->label()->x(), 20);
    d.details->showChevron(true);
    // The label moves when the layout is redone, which happens in the event loop and not inside
    // showChevron.
    QCoreApplication::processEvents();
    EXPECT_EQ(d.summary->label()->x(), 20 + 12 + 12);
}

TEST(Details, BorderedContainerDrawsItsEdgeAndBackground)
{
    const Theme &t = Theme::default_();
    // Not put in the window fixture, because render needs a widget without a parent. It comes back
    // without one too, so the test deletes it itself.
    auto *details = new Details;
    details->bordered();
    details->addWidget(new DetailsSummary(QStringLiteral("Advanced")));
    const QImage image = render(details, {200, 60});
    EXPECT_LE(colourDistance(image.pixelColor(100, 0), overWhite(t.borderColor.default_)), 2);
    EXPECT_LE(colourDistance(image.pixelColor(180, 30), overWhite(t.bgColor.default_)), 2);
    // Rounded: the very corner shows what is behind.
    EXPECT_LE(colourDistance(image.pixelColor(0, 0), QColor(Qt::white)), 40);
    delete details;
}

TEST(Hidden, RemovedContentLeavesNoGapAndIsBuiltAfresh)
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *a = new QLabel(QStringLiteral("A"));
    a->setFixedHeight(20);
    // Counts the calls of the builder, to tell content that was never made from content that was
    // made and hidden.
    int builds = 0;
    auto *hidden = new Hidden(true, [&builds] {
        ++builds;
        auto *b = new QPushButton(QStringLiteral("B"));
        b->setFixedHeight(30);
        return b;
    });
    auto *c = new QLabel(QStringLiteral("C"));
    c->setFixedHeight(20);
    layout->addWidget(a);
    layout->addWidget(hidden);
    layout->addWidget(c);
    layout->addStretch();
    showLaidOut(&column, {200, 200});
    EXPECT_EQ(builds, 0);
    // With no margins or spacing, positions are plain sums of the fixed heights: 20 while the
    // button is absent, and 20 + 30 = 50 once it is there.
    EXPECT_EQ(c->y(), 20);

    hidden->when(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(c->y(), 50);
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching a dangling pointer.
    QPointer<QWidget> first = hidden->content();
    hidden->when(true).when(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.isNull());
    // Hiding and showing in one go still drops the old button and builds a second one.
    EXPECT_EQ(builds, 2);
}

TEST(Hidden, RetainedContentKeepsItsSpaceAndStateButTakesNoClicks)
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *button = new QPushButton(QStringLiteral("B"));
    button->setFixedHeight(30);
    button->setCheckable(true);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // Given a finished widget instead of a builder, the wrapper keeps that widget while hidden, so
    // its space and state remain.
    auto *hidden = new Hidden(false, button);
    auto *below = new QLabel(QStringLiteral("C"));
    layout->addWidget(hidden);
    layout->addWidget(below);
    layout->addStretch();
    showLaidOut(&column, {200, 200});
    // Besides raising the counter, this click checks the button, which is the state looked for
    // after it has been hidden and shown again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    const int belowY = below->y();

    hidden->when(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(below->y(), belowY);
    // A click where the button was reaches nothing.
    QWidget *under = column.childAt(10, 10);
    EXPECT_TRUE(under == nullptr || under == hidden);
    EXPECT_FALSE(button->isVisible());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(hidden);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->childCount(), 0);

    hidden->when(false);
    EXPECT_TRUE(button->isChecked()) << "state survives hiding";
    EXPECT_GT(QAccessible::queryAccessibleInterface(hidden)->childCount(), 0);
    // Removes the content from the accessibility tree only: the button stays on screen while the
    // child count drops to 0.
    hidden->hideFromAccessibility();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(hidden)->childCount(), 0);
}

TEST(HiddenOnSize, SizeClassesDecideAndTheDesktopHasNone)
{
    struct Case
    {
        const char *name;
        std::optional<SizeClass> horizontal;
        std::optional<SizeClass> vertical;
        Qt::Orientation axis;
        // Whether the content of HiddenOnCompact is expected to show; regularShown is the same for
        // HiddenOnRegular.
        bool compactShown;
        bool regularShown;
    };
    // Having no size class counts as regular: the compact-hidden content shows and the
    // regular-hidden content does not. In the last case the horizontal class is compact, but the
    // vertical axis is asked for, so regular decides.
    const Case cases[] = {
        {"no size class", std::nullopt, std::nullopt, Qt::Horizontal, true, false},
        {"compact", SizeClass::compact, std::nullopt, Qt::Horizontal, false, true},
        {"regular", SizeClass::regular, std::nullopt, Qt::Horizontal, true, false},
        {"vertical axis ignores the horizontal class", SizeClass::compact, SizeClass::regular,
            Qt::Vertical, true, false},
    };
    for (const Case &c : cases) {
        // A new scope for each case keeps size classes from carrying over, and deletes both
        // wrappers at the end of the loop body.
        QWidget scope;
        auto *layout = new QVBoxLayout(&scope);
        auto *onCompact = new HiddenOnCompact(new QLabel(QStringLiteral("x")), c.axis);
        auto *onRegular = new HiddenOnRegular(new QLabel(QStringLiteral("y")), c.axis);
        layout->addWidget(onCompact);
        layout->addWidget(onRegular);
        scope.show();
        // Set after the scope is shown, so the wrappers must react to a change and not just read
        // the class once.
        setSizeClass(&scope, Qt::Horizontal, c.horizontal);
        setSizeClass(&scope, Qt::Vertical, c.vertical);
        EXPECT_EQ(onCompact->isVisible(), c.compactShown) << c.name;
        EXPECT_EQ(onRegular->isVisible(), c.regularShown) << c.name;
    }
}

TEST(ScrollableRegion, NamesItselfOrPointsToItsLabel)
{
    auto *list = new QLabel(QStringLiteral("row"));
    // The region has no parent to delete it, so the test holds it in a unique_ptr.
    std::unique_ptr<ScrollableRegion> named(
        ScrollableRegion::labelled(QStringLiteral("Results"), list));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(named.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Results"));
    EXPECT_EQ(node->text(QAccessible::Description), QString());

    std::unique_ptr<ScrollableRegion> pointed(
        ScrollableRegion::labelledBy(QStringLiteral("Results"), new QLabel(QStringLiteral("row"))));
    node = QAccessible::queryAccessibleInterface(pointed.get());
    EXPECT_EQ(node->text(QAccessible::Name), QString());
    // A region labelled by other text has no name of its own and mentions the label in its
    // description instead.
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Labeled by: Results"));

    std::unique_ptr<ScrollableRegion> empty(
        ScrollableRegion::labelled(QString(), new QLabel(QStringLiteral("row"))));
    node = QAccessible::queryAccessibleInterface(empty.get());
    // An empty label leaves both texts empty.
    EXPECT_EQ(node->text(QAccessible::Name), QString());
    EXPECT_EQ(node->text(QAccessible::Description), QString());
}

TEST(ScrollableRegion, ScrollsAlongItsAxesOnly)
{
    // Larger than the 200 by 200 region both ways, so whether an axis scrolls depends on the
    // setting and not on the content.
    auto makeBig = [] {
        auto *big = new QWidget;
        big->setMinimumSize(600, 600);
        return big;
    };
    struct Case
    {
        const char *name;
        Qt::Orientations axes;
        bool indicators;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {
        {"vertical", Qt::Vertical, true, false, true},
        {"horizontal", Qt::Horizontal, true, true, false},
        {"both", Qt::Horizontal | Qt::Vertical, true, true, true},
        {"no indicators", Qt::Horizontal | Qt::Vertical, false, true, true},
    };
    for (const Case &c : cases) {
        std::unique_ptr<ScrollableRegion> region(
            ScrollableRegion::labelled(QStringLiteral("r"), makeBig(), c.axes, c.indicators));
        showLaidOut(region.get(), {200, 200});
        // A maximum above 0 means there is something to scroll; an axis that is not enabled must
        // stay at 0 although the content overflows.
        EXPECT_EQ(region->horizontalScrollBar()->maximum() > 0, c.horizontal) << c.name;
        EXPECT_EQ(region->verticalScrollBar()->maximum() > 0, c.vertical) << c.name;
        // Switching indicators off hides the bar but keeps the range, so the region can still
        // scroll.
        EXPECT_EQ(region->verticalScrollBar()->isVisible(), c.indicators && c.vertical) << c.name;
    }
}
