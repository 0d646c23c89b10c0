/*
 * Builds page widgets, lays them out in shown windows, and compares their geometry and grabbed
 * pixels with expected numbers and theme colours. The widgets are created without a parent and
 * handed to Shown or showLaidOut(), which give them a size and a window before anything is
 * measured. When a test changes a property afterwards, it processes events again before reading
 * positions, because layouts catch up through posted events. Colours are compared with a small
 * tolerance through colourDistance(), after overWhite() has been applied to the theme colour.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/PageHeader.h"
#include "HaldenKit/Components/PageLayout.h"
#include "HaldenKit/Components/PageLayoutRegions.h"
#include "HaldenKit/Components/Pagehead.h"
#include "HaldenKit/Components/Text.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

const Theme &light()
{
    return Theme::default_();
}

// The widget has no parent, so the caller must hand it to something that takes ownership. Its
// fixed size keeps layouts from stretching it, which lets the tests calculate with the numbers
// given here.
QWidget *block(int width, int height)
{
    auto *widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

// Lays widget out at size in a shown window of its own.
struct Shown
{
    // The layout makes the widget a child of window, so window deletes it when Shown goes out of
    // scope. The widget must therefore come from new, and pointers to it or its children end with
    // this object.
    Shown(QWidget *widget, QSize size)
    {
        auto *column = new QVBoxLayout(&window);
        // Without margins or spacing the widget is offered the full window size, so the expected
        // numbers need no correction for the window.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(widget);
        window.resize(size);
        window.show();
        // Handles the pending show and layout events, so that geometry can be read as soon as the
        // constructor returns.
        QCoreApplication::processEvents();
    }
    QWidget window;
};

} // namespace

TEST(PageLayout, ACentredColumnCappedInsideItsPadding)
{
    struct Case
    {
        const char *name;
        PageContainerWidth width;
        PageLayoutSpacing padding;
        // Width of the window, and so the width the page has to share between its padding and its
        // column.
        int offered;
        int expectedColumn;
        int expectedLeft;
    };
    // The padding comes off the offered width before the cap applies: 900 - 2 * 20 leaves 860,
    // below the 1280 cap, and the column starts at 20. With 1000 offered, the medium cap of 768
    // leaves 232 to split, so the column starts at 116.
    const Case cases[] = {
        {"defaults: 1280 plus 20 on each side", PageContainerWidth::xlarge,
            PageLayoutSpacing::normal, 1600, 1280, (1600 - 1280) / 2},
        {"narrower than the cap", PageContainerWidth::xlarge, PageLayoutSpacing::normal, 900, 860,
            20},
        {"medium cap", PageContainerWidth::medium, PageLayoutSpacing::condensed, 1000, 768, 116},
        {"full and flush", PageContainerWidth::full, PageLayoutSpacing::none, 1000, 1000, 0},
    };
    for (const Case &c : cases) {
        auto *page = new PageLayout;
        page->containerWidth(c.width).padding(c.padding).addWidget(block(100, 50));
        Shown shown(page, {c.offered, 400});
        EXPECT_EQ(page->column()->width(), c.expectedColumn) << c.name;
        EXPECT_EQ(page->column()->x(), c.expectedLeft) << c.name;
    }

    auto *tall = new PageLayout;
    // A block of 2000 px in a window 400 px high must overflow, which gives the scroll bar a range
    // above 0.
    tall->addWidget(block(100, 2000));
    Shown shown(tall, {800, 400});
    EXPECT_GT(tall->verticalScrollBar()->maximum(), 0);
    const QImage image = shown.window.grab().toImage();
    // The pixel at 5, 5 lies within the default 20 px padding, so it shows the page's own
    // background and not the block.
    EXPECT_LE(colourDistance(image.pixelColor(5, 5), overWhite(light().bgColor.default_)), 2);
}

TEST(PageLayout, PanesHaveTheirWidthAndDividerSide)
{
    struct Case
    {
        const char *name;
        PaneWidth width;
        PanePosition position;
        PageLayoutDivider divider;
        // Width of the whole pane, divider included.
        int total;
        // True when the divider is at the pane's left edge, x 0.
        bool dividerFirst;
    };
    // The divider adds to the pane's width: 296 + 1 for a line, 256 + 12 for a filled one. A pane
    // at the end has it on the left, a pane at the start on the right, so it faces the content
    // either way.
    const Case cases[] = {
        {"defaults", PaneWidth::medium, PanePosition::end, PageLayoutDivider::none, 296, false},
        {"line at the end faces the content", PaneWidth::medium, PanePosition::end,
            PageLayoutDivider::line, 297, true},
        {"line at the start", PaneWidth::medium, PanePosition::start, PageLayoutDivider::line, 297,
            false},
        {"small filled", PaneWidth::small, PanePosition::end, PageLayoutDivider::filled, 256 + 12,
            true},
        {"large", PaneWidth::large, PanePosition::end, PageLayoutDivider::none, 320, false},
    };
    for (const Case &c : cases) {
        auto *pane = new PageLayoutPane(block(40, 40));
        pane->width(c.width).position(c.position).divider(c.divider);
        auto *container = new PageLayoutContainer;
        container->addWidget(pane);
        Shown shown(container, {1000, 300});
        EXPECT_EQ(pane->width(), c.total) << c.name;
        // Without a divider there is no side to check.
        if (c.divider != PageLayoutDivider::none) {
            EXPECT_EQ(pane->dividerView()->x() == 0, c.dividerFirst) << c.name;
        }
    }
}

TEST(PageLayout, RegionsPadHideAndGap)
{
    auto *first = block(100, 40);
    auto *second = block(100, 40);
    auto *container = new PageLayoutContainer;
    auto *content = new PageLayoutContent(first);
    content->width(PageContentWidth::medium).padding(PageLayoutSpacing::condensed);
    auto *pane = new PageLayoutPane(second);
    container->addWidget(content).addWidget(pane);
    Shown shown(container, {1200, 300});
    // QRect::right() is x + width - 1, so the extra 1 is needed to get the true gap.
    EXPECT_EQ(pane->x() - content->geometry().right() - 1, 20);
    // The content region gets 1200 - 296 - 20 = 884 px, more than the medium cap of 768. The block
    // then starts 16 px inside the column, so here the padding is part of the capped width, unlike
    // in PageLayout, where it lies outside the column.
    EXPECT_EQ(content->column()->width(), 768);
    EXPECT_EQ(first->mapTo(content->column(), QPoint()), QPoint(16, 16));

    container->columnGap(PageLayoutSpacing::none);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->x(), content->geometry().right() + 1);
    pane->hidden(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->isVisible());
    // The gap is already 0, so this shows that a hidden pane gives its width back to the content.
    EXPECT_EQ(content->width(), 1200);

    auto *header = new PageLayoutHeader(new Text(QStringLiteral("Title")));
    auto *footer = new PageLayoutFooter(block(50, 20));
    QWidget column;
    auto *stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header);
    stack->addWidget(footer);
    // Spare height goes below the footer, so the footer's y depends on the header alone.
    stack->addStretch();
    header->divider(PageLayoutDivider::filled).padding(PageLayoutSpacing::normal);
    footer->divider(PageLayoutDivider::line);
    showLaidOut(&column, {600, 400});
    EXPECT_EQ(header->dividerView()->height(), 12);
    // The header's divider is at its bottom and the footer's at its top, both facing whatever
    // stands between them.
    EXPECT_EQ(header->dividerView()->y(), header->height() - 12);
    EXPECT_EQ(header->content()->mapTo(header, QPoint()), QPoint(20, 20));
    EXPECT_EQ(footer->dividerView()->y(), 0);
    EXPECT_EQ(footer->dividerView()->height(), 1);
    // Kept from before hiding, to prove that the footer returns to exactly the same place.
    const int headerHeight = header->height();
    header->hidden(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(footer->y(), 0);
    header->hidden(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(footer->y(), headerHeight);
}

TEST(PageHeader, RegionsTouchAndPassTheirStyleDown)
{
    const Theme &t = light();
    const PageHeaderRegionStyle description = pageHeaderRegionStyle(t, PageHeaderRole::description);
    EXPECT_EQ(description.color, t.fgColor.muted);
    // QMarginsF takes left, top, right, bottom: 12 px above the description, and 12 px to the
    // right of a leading action.
    EXPECT_EQ(description.padding, QMarginsF(0, 12, 0, 0));
    EXPECT_EQ(
        pageHeaderRegionStyle(t, PageHeaderRole::leadingAction).padding, QMarginsF(0, 0, 12, 0));

    auto *header = new PageHeader;
    auto *context = new PageHeaderContextArea({new Text(QStringLiteral("Back"))});
    auto *titleText = new PageHeaderTitle(QStringLiteral("Shortcuts"));
    auto *title = new PageHeaderTitleArea({titleText});
    auto *plain = new Text(QStringLiteral("Muted by the region"));
    auto *own = new Text(QStringLiteral("Keeps its colour"));
    // A colour set on the text itself must win over the one the region passes down; the text named
    // plain gets the region's muted colour.
    own->foregroundColor(t.fgColor.danger);
    auto *about = new PageHeaderDescription({plain, own});
    header->addWidget(context).addWidget(title).addWidget(about);
    Shown shown(header, {600, 300});
    EXPECT_EQ(context->y(), 16);
    // The context area's bottom padding and the title row's top padding make the only gap.
    EXPECT_EQ(title->y() - context->geometry().bottom() - 1, 0);
    EXPECT_EQ(titleText->mapTo(header, QPoint()).y() - context->geometry().bottom() - 1, 8);
    EXPECT_EQ(plain->resolvedColor(), t.fgColor.muted);
    EXPECT_EQ(own->resolvedColor(), t.fgColor.danger);
    EXPECT_EQ(header->width(), 600);
}

TEST(PageHeader, EmptyHeaderAndBorder)
{
    const Theme &t = light();
    auto *header = new PageHeader;
    Shown shown(header, {400, 200});
    EXPECT_EQ(header->sizeHint().height(), 32);
    header->hasBorder(true);
    QImage image = shown.window.grab().toImage();
    // The header's last pixel row, in window coordinates. It also serves as the image row, which
    // requires a device pixel ratio of 1.
    const int bottom = header->geometry().bottom();
    EXPECT_LE(colourDistance(image.pixelColor(200, bottom), overWhite(t.borderColor.default_)), 2);
    // The last call of the chain decides. The picture must be taken again, since the earlier image
    // is a snapshot.
    header->hasBorder(true).hasBorder(false);
    image = shown.window.grab().toImage();
    EXPECT_LE(colourDistance(image.pixelColor(200, bottom), overWhite(t.bgColor.default_)), 2);

    int backs = 0;
    auto *parent = new PageHeaderParentLink(QStringLiteral("Settings"), [&backs] { ++backs; });
    Shown linked(parent, {200, 40});
    // Clicks 3 px from the left edge, so the link must react near its border and not just in the
    // middle.
    QTest::mouseClick(parent, Qt::LeftButton, {}, QPoint(3, parent->height() / 2));
    EXPECT_EQ(backs, 1);
}

TEST(Pagehead, AddsSixtyAroundItsContentWithTheRuleInside)
{
    const Theme &t = light();
    // Never gets a parent, so the test deletes it itself at the end.
    auto *empty = new Pagehead;
    EXPECT_EQ(empty->sizeHint().height(), 60);
    auto *content = block(120, 30);
    auto *head = new Pagehead(content);
    Shown shown(head, {500, 300});
    EXPECT_EQ(head->height(), 30 + 60);
    // The head is 90 px high and the rule starts at 69, so the rule stands inside the added 60 px
    // with room left beneath it.
    EXPECT_EQ(head->ruleRect().top(), 30 + 39);
    EXPECT_EQ(content->x(), 0);
    const QImage image = shown.window.grab().toImage();
    // The head keeps its 90 px in a window 300 px high and need not start at the top, so its y is
    // added to reach the rule's row in the picture.
    EXPECT_LE(
        colourDistance(image.pixelColor(250, head->y() + 69), overWhite(t.borderColor.default_)),
        2);
    delete empty;
}
