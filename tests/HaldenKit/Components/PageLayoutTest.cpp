#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/SplitPageLayout.h"
#include "HaldenKit/Components/TrafficLights.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

QWidget *sized(QSize hint)
{
    auto *widget = new QLabel;
    widget->setFixedSize(hint);
    return widget;
}

int topIn(QWidget *widget, QWidget *ancestor)
{
    return widget->mapTo(ancestor, QPoint()).y();
}

} // namespace

TEST(Blankslate, PaddingBySizeAndSpacious)
{
    struct Case
    {
        const char *name;
        BlankslateSize size;
        bool spacious;
        int top, side;
    };
    const Case cases[] = {
        {"small", BlankslateSize::small, false, 32, 20},
        {"small spacious", BlankslateSize::small, true, 44, 28},
        {"medium", BlankslateSize::medium, false, 32, 32},
        {"medium spacious", BlankslateSize::medium, true, 80, 40},
        {"large", BlankslateSize::large, false, 32, 32},
        {"large spacious", BlankslateSize::large, true, 80, 40},
    };
    for (const Case &c : cases) {
        Blankslate slate;
        auto *visual = new BlankslateVisual(sized({20, 20}));
        slate.addPart(visual).size(c.size).spacious(c.spacious);
        showLaidOut(&slate, {600, 400});
        EXPECT_EQ(topIn(visual, slate.panel()), c.top) << c.name;
        EXPECT_EQ(slate.panel()->height(), c.top * 2 + 20 + 8) << c.name;
        EXPECT_EQ(slate.panel()->layout()->contentsMargins().left(), c.side) << c.name;
    }
}

// The app's empty states: visual, heading, description, and in the notes window a button.
TEST(Blankslate, AppEmptyStatesStackTheirPartsWithTheirPaddings)
{
    struct Case
    {
        const char *heading;
        const char *action;
    };
    const Case cases[] = {
        {"No Transcripts Yet", nullptr},
        {"No AI Shortcuts", nullptr},
        {"No notes yet", nullptr},
        {"No note selected", "New Note"},
    };
    for (const Case &c : cases) {
        int clicks = 0;
        Blankslate slate;
        auto *icon = new Icon(QStringLiteral("doc.text"));
        icon->pixelSize(40);
        auto *visual = new BlankslateVisual(icon);
        auto *heading = new BlankslateHeading(QString::fromUtf8(c.heading));
        auto *description = new BlankslateDescription(QStringLiteral("Nothing here yet."));
        slate.addPart(visual).addPart(heading).addPart(description);
        BlankslatePrimaryAction *action = nullptr;
        if (c.action) {
            action = new BlankslatePrimaryAction(QString::fromUtf8(c.action), [&] { ++clicks; });
            slate.addPart(action);
        }
        showLaidOut(&slate, {600, 500});
        QWidget *panel = slate.panel();
        EXPECT_EQ(icon->size(), QSize(40, 40)) << c.heading;
        EXPECT_EQ(icon->resolvedColor(), Theme::default_().fgColor.muted) << c.heading;
        EXPECT_EQ(topIn(icon, panel), 32) << c.heading;
        EXPECT_EQ(topIn(heading->text(), panel), 32 + 40 + 8) << c.heading;
        EXPECT_EQ(heading->text()->resolvedFont().pixelSize(), 20) << c.heading;
        EXPECT_EQ(topIn(description->text(), panel),
            topIn(heading->text(), panel) + heading->text()->height() + 4)
            << c.heading;
        EXPECT_EQ(description->text()->resolvedColor(), Theme::default_().fgColor.muted);
        QWidget *last = description->text();
        if (action) {
            EXPECT_EQ(topIn(action->button(), panel),
                topIn(description->text(), panel) + description->text()->height() + 16);
            EXPECT_EQ(action->button()->buttonVariant(), ButtonVariant::primary);
            QTest::mouseClick(action->button(), Qt::LeftButton);
            EXPECT_EQ(clicks, 1);
            last = action->button();
        }
        const int below = panel->height() - (topIn(last, panel) + last->height());
        EXPECT_EQ(below, action ? 16 + 32 : 32) << c.heading;
    }
}

TEST(Blankslate, NarrowCapsTheColumnAndPartsOutsideActAsMedium)
{
    Blankslate slate;
    auto *description
        = new BlankslateDescription(QString(QStringLiteral("A long line. ")).repeated(40));
    slate.addPart(description).narrow(true);
    showLaidOut(&slate, {900, 600});
    EXPECT_EQ(slate.panel()->width(), 485 + 32 + 32);
    EXPECT_GT(description->text()->lineCount(description->text()->width()), 1);
    slate.narrow(false);
    showLaidOut(&slate, {900, 600});
    EXPECT_GT(slate.panel()->width(), 549);

    BlankslateHeading loose(QStringLiteral("Alone"));
    EXPECT_EQ(loose.text()->resolvedFont().pixelSize(), 20);
    Blankslate small;
    small.size(BlankslateSize::small);
    small.addPart(&loose);
    EXPECT_EQ(loose.text()->resolvedFont().pixelSize(), 16) << "restyled for the slate it joins";
    loose.setParent(nullptr);
}

TEST(SplitPageLayoutPane, WidthByClassExplicitBoundsAndContent)
{
    struct Case
    {
        const char *name;
        std::function<void(SplitPageLayoutPane &)> configure;
        int contentWidth;
        int width;
    };
    const Case cases[] = {
        {"medium by default", [](SplitPageLayoutPane &) {}, 10, 320},
        {"small", [](SplitPageLayoutPane &p) { p.width(SplitPaneWidth::small); }, 10, 256},
        {"large", [](SplitPageLayoutPane &p) { p.width(SplitPaneWidth::large); }, 10, 400},
        {"small with minWidth 200",
            [](SplitPageLayoutPane &p) { p.width(SplitPaneWidth::small).minWidth(200); }, 10, 200},
        {"settings sidebar",
            [](SplitPageLayoutPane &p) {
                p.width(SplitPaneWidth::small).minWidth(144).padding(SplitLayoutPadding::none);
            },
            10, 144},
        {"maxWidth fixes it",
            [](SplitPageLayoutPane &p) {
                p.width(SplitPaneWidth::large).minWidth(500).maxWidth(300);
            },
            10, 300},
        {"wide content raises it", [](SplitPageLayoutPane &p) { p.width(SplitPaneWidth::small); },
            400, 400 + 32},
    };
    for (const Case &c : cases) {
        SplitPageLayoutPane pane(sized({c.contentWidth, 20}));
        c.configure(pane);
        showLaidOut(&pane, {1000, 300});
        EXPECT_EQ(pane.width(), c.width) << c.name;
    }
}

TEST(SplitPageLayoutPane, EdgeLineFacesTheContentAndTakesNoClicks)
{
    SplitPageLayoutPane pane(sized({10, 10}));
    pane.width(SplitPaneWidth::small);
    showLaidOut(&pane, {256, 200});
    EXPECT_EQ(pane.edgeLine()->geometry(), QRect(255, 0, 1, 200));
    EXPECT_TRUE(pane.edgeLine()->testAttribute(Qt::WA_TransparentForMouseEvents));
    pane.position(SplitPanePosition::end);
    EXPECT_EQ(pane.edgeLine()->geometry(), QRect(0, 0, 1, 200));
    pane.divider(SplitDivider::none);
    EXPECT_FALSE(pane.edgeLine()->isVisible());
}

TEST(SplitPageLayout, TitleBarSlotTitleRuleAndWindowButtons)
{
    int closes = 0;
    int minimizes = 0;
    int maximizes = 0;
    SplitPageLayout page(sized({100, 100}));
    EXPECT_FALSE(page.titleBar()->isVisibleTo(&page)) << "no title bar by default";
    page.withTrafficLights([&] { ++closes; }, [&] { ++minimizes; }, [&] { ++maximizes; })
        .withTitleBar(QStringLiteral("Settings"));
    showLaidOut(&page, {900, 400});
    SplitPageTitleBar *bar = page.titleBar();
    EXPECT_EQ(bar->buttonArea()->geometry().left(), 8);
    EXPECT_EQ(bar->buttonArea()->width(), 144);
    EXPECT_EQ(bar->title()->geometry().left(), 8 + 144 + 16);
    EXPECT_EQ(bar->title()->resolvedFont().pixelSize(), 16);
    EXPECT_EQ(page.titleBarDivider()->geometry().top(), bar->geometry().bottom() + 1);
    EXPECT_EQ(page.titleBarDivider()->height(), 1);

    TrafficLights *lights = bar->trafficLights();
    using B = TrafficLights::TrafficLightButton;
    for (const B button : {B::close, B::minimize, B::maximize}) {
        QTest::mouseClick(
            lights, Qt::LeftButton, {}, lights->circleRect(button).center().toPoint());
    }
    EXPECT_EQ((QList<int> {closes, minimizes, maximizes}), (QList<int> {1, 1, 1}));
}

TEST(SplitPageLayout, ATitleAloneLeavesAnEmpty144Slot)
{
    SplitPageLayout page(sized({100, 100}));
    page.withTitleBar(QStringLiteral("Notes"));
    showLaidOut(&page, {600, 300});
    EXPECT_EQ(page.titleBar()->trafficLights(), nullptr);
    EXPECT_EQ(page.titleBar()->buttonArea()->width(), 144);
    EXPECT_EQ(page.titleBar()->title()->text(), QStringLiteral("Notes"));
}

// The pane and the content scroll, but only what is inside them takes the focus: from the
// window, Tab reaches the sidebar's selected row, then the content's field.
TEST(SplitPageLayout, TabSkipsTheScrollingRegionsForWhatIsInThem)
{
    auto *list = new NavList;
    auto *general = new NavListItem(QStringLiteral("General"));
    auto *dictation = new NavListItem(QStringLiteral("Dictation"));
    dictation->selected(true);
    list->addItem(general).addItem(dictation);
    auto *field = new QLineEdit;
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->addWidget(new SplitPageLayoutPane(list));
    rowLayout->addWidget(new SplitPageLayoutContent(field), 1);
    QWidget window;
    (new QVBoxLayout(&window))->addWidget(new SplitPageLayout(row));
    window.setFocusPolicy(Qt::ClickFocus);
    window.resize(700, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setFocus();

    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(dictation->hasFocus()) << QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus()) << QApplication::focusWidget();
}
