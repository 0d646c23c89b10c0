/*
 * Covers Select, from the label it derives out of its bound value to the menu it opens as an
 * overlay, including focus, placement, scrolling and elided labels. Opening hands the menu's
 * content to a container under an id; closing removes that content and gives the select a new id
 * for the next opening. SelectPanel and SelectV2 are held to the same rule. Tests put the select
 * into an overlay window and process events before opening it, because placement is measured
 * against the trigger's position in the view.
 */
#include "OverlayFixture.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Select.h"
#include "HaldenKit/Components/SelectMenu.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Components/SelectV2.h"
#include "HaldenKit/Components/StablePortal.h"
#include "HaldenKit/Components/Text.h"

#include <QImage>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Returns a select without a parent: the caller either holds it in a unique_ptr or puts it in a
// layout, whose widget then owns it. The binding is taken by value, yet tests follow the choice
// through their own handle, so copies must share one value.
Select *colours(Binding<QString> choice, std::optional<QString> placeholder = std::nullopt)
{
    auto *select = new Select(choice, std::move(placeholder));
    select->addOption(QStringLiteral("Red"), QStringLiteral("red"))
        .addOption(QStringLiteral("Green"), QStringLiteral("green"))
        .addOption(QStringLiteral("Blue"), QStringLiteral("blue"));
    return select;
}

} // namespace

TEST(Select, TheLabelFollowsTheBoundValue)
{
    struct Case
    {
        const char *name;
        QString value;
        std::optional<QString> placeholder;
        QString shown;
    };
    // The value is matched against the options first: "green" shows "Green". "teal" matches none
    // and shows as it is, and the placeholder comes in only for an empty value.
    const Case cases[] = {
        {"a known value shows its label before any opening", QStringLiteral("green"), std::nullopt,
            QStringLiteral("Green")},
        {"an unknown value shows itself", QStringLiteral("teal"), std::nullopt,
            QStringLiteral("teal")},
        {"nothing chosen shows the placeholder", QString(), QStringLiteral("Pick one"),
            QStringLiteral("Pick one")},
        {"nothing chosen and no placeholder shows nothing", QString(), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        Binding<QString> choice(c.value);
        std::unique_ptr<Select> select(colours(choice, c.placeholder));
        EXPECT_EQ(select->displayText(), c.shown) << c.name;
    }
    Binding<QString> choice(QStringLiteral("red"));
    std::unique_ptr<Select> select(colours(choice));
    // The menu is never opened and no event loop turn runs in between, so the label must be
    // current as soon as the binding is set.
    choice.set(QStringLiteral("blue"));
    EXPECT_EQ(select->displayText(), QStringLiteral("Blue"))
        << "derived again on an outside change";
}

TEST(Select, AChoiceWritesTheValueAndClosesWithTheFocusBackOnTheTrigger)
{
    OverlayWindow w;
    Binding<QString> choice(QStringLiteral("red"));
    int writes = 0;
    choice.observe(&w.window, [&] { ++writes; });
    auto *select = colours(choice);
    w.pageLayout->insertWidget(0, select);
    QCoreApplication::processEvents();
    select->trigger()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select->trigger(), Qt::Key_Space);
    ASSERT_TRUE(select->isOpen());
    HUI::Overlay *overlay = select->anchored()->overlay();
    EXPECT_TRUE(overlay->hasMenuLook());
    EXPECT_EQ(overlay->placement().frame.width(), select->trigger()->width())
        << "as wide as the trigger";
    // The trigger is mapped into the view so that it can be compared with the overlay's frame.
    // QRect::bottom() is the last row inside, so 1 leads to the first row below and 4 is the gap:
    // a trigger 32 high at y 20 ends at 51, and the menu starts at 56.
    const QRect trigger(select->trigger()->mapTo(w.view, QPoint()), select->trigger()->size());
    EXPECT_EQ(overlay->placement().frame.top(), trigger.bottom() + 1 + 4);
    const QWidgetList rows = select->menuContent()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(QApplication::focusWidget(), rows[0]) << "a keyboard opening focuses the first row";
    // Focus starts on the first row, Red, so one Down reaches Green, and Return writes "green"
    // exactly once.
    QTest::keyClick(rows[0], Qt::Key_Down);
    QTest::keyClick(rows[1], Qt::Key_Return);
    EXPECT_EQ(choice.get(), QStringLiteral("green"));
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(select->isOpen());
    // The focus is checked only after a turn of the event loop; the closing itself is already
    // visible in isOpen().
    nextTurn();
    EXPECT_EQ(QApplication::focusWidget(), select->trigger());

    // Down opens the menu as Space did. Tab goes to whichever widget then has the focus, and the
    // write count of 1 shows that leaving this way chooses nothing.
    QTest::keyClick(select->trigger(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(select->isOpen()) << "Tab closes";
    EXPECT_EQ(writes, 1);
}

TEST(Select, NearTheBottomTheMenuFlipsUpAndALongOneScrolls)
{
    OverlayWindow w;
    Binding<QString> choice;
    auto *select = new Select(choice, QStringLiteral("Pick"));
    std::vector<SelectOption> many;
    // At 32 px a row, 40 options would need 1280 px, the figure the frame's height must stay
    // below.
    for (int i = 0; i < 40; ++i) {
        many.push_back({QStringLiteral("Option %1").arg(i), QString::number(i), {}});
    }
    select->setOptions(many);
    // Added at the end of the page layout, where other tests insert at index 0, so the trigger
    // sits low and the menu has to open above it.
    w.pageLayout->addWidget(select);
    QCoreApplication::processEvents();
    select->setOpen(true);
    const Placement placed = select->anchored()->overlay()->placement();
    EXPECT_EQ(placed.side, AnchoredOverlaySide::outsideTop);
    EXPECT_GE(placed.frame.top(), 0);
    EXPECT_LT(placed.frame.height(), 40 * 32) << "capped: the rest scrolls";

    // End reaches the last option, and the capped panel scrolls it into view.
    select->setOpen(false);
    select->trigger()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select->trigger(), Qt::Key_Down);
    // The rows are fetched after the second opening, so the pointers belong to the menu now on
    // show.
    const QWidgetList rows = select->menuContent()->rows();
    ASSERT_EQ(QApplication::focusWidget(), rows.first());
    QTest::keyClick(rows.first(), Qt::Key_End);
    ASSERT_EQ(QApplication::focusWidget(), rows.last());
    QWidget *panel = select->anchored()->overlay()->panel();
    // The row is mapped into the panel's coordinates, since its own geometry is relative to its
    // parent and would not show whether scrolling brought it into view.
    const QRect last(rows.last()->mapTo(panel, QPoint()), rows.last()->size());
    EXPECT_TRUE(panel->rect().contains(last)) << "the last option lies outside the panel";
}

TEST(Select, EachOpeningHandsTheMenuOverUnderAFreshIdThatTheSelectKeeps)
{
    OverlayWindow w;
    Binding<QString> choice(QStringLiteral("red"));
    auto *select = colours(choice);
    w.pageLayout->insertWidget(0, select);
    QCoreApplication::processEvents();
    auto *portal = qobject_cast<HUI::StablePortal *>(select->anchored()->overlay());
    ASSERT_NE(portal, nullptr) << "the menu goes through a stable portal";

    QSet<QUuid> used;
    // Openings 0 and 2 end with a click on the backdrop and opening 1 with a chosen row, so the id
    // must be replaced whichever way the menu closes.
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        // Read before the click: the id for an opening exists while the menu is still closed, and
        // the portal already carries it.
        const QUuid id = select->portalId();
        EXPECT_FALSE(used.contains(id)) << "an id is never used twice";
        used.insert(id);
        EXPECT_EQ(portal->id(), id);
        QTest::mouseClick(select->trigger(), Qt::LeftButton);
        ASSERT_TRUE(select->isOpen());
        // Exactly one entry is allowed, so content left over from an earlier opening would show up
        // here as a second id.
        EXPECT_EQ(w.container()->ids(), std::vector<QUuid> {id});
        EXPECT_EQ(w.container()->content(id), portal->content());
        EXPECT_EQ(select->portalId(), id) << "kept while open";
        if (opening % 2 == 0) {
            w.clickAt(QPoint(650, 450)); // the backdrop
        } else {
            select->menuContent()->rows().at(1)->setFocus();
            QTest::keyClick(select->menuContent()->rows().at(1), Qt::Key_Return);
        }
        ASSERT_FALSE(select->isOpen());
        EXPECT_TRUE(w.container()->isEmpty()) << "closing removes the content under the old id";
        EXPECT_NE(select->portalId(), id) << "replaced at the close";
    }

    // The container dropping everything (another window took the focus) closes the menu and
    // also replaces the id.
    select->setOpen(true);
    // Taken while the menu is open. The clearing starts at the container, not at the select, which
    // must still end up closed and with another id.
    const QUuid before = select->portalId();
    w.container()->clearAllContent();
    EXPECT_FALSE(select->isOpen());
    EXPECT_NE(select->portalId(), before);
}

TEST(Select, TheOtherSelectsKeepAndReplaceTheirIdsAlike)
{
    OverlayWindow w;
    auto *panel = new SelectPanel(Binding<bool>(false), QStringLiteral("Model"),
        std::vector<FilteredActionListItem> {}, Binding<QStringList>());
    w.pageLayout->insertWidget(0, panel);
    Binding<double> width(2.0);
    SelectV2<double> stroke(width, new Text(QStringLiteral("2 pt")));
    stroke.option(1.0, new Text(QStringLiteral("1 pt")))
        .option(2.0, new Text(QStringLiteral("2 pt")));
    w.pageLayout->insertWidget(0, stroke.widget());
    QCoreApplication::processEvents();

    // The closures give two unlike widgets one shape, so the same loop can open them, close them
    // and compare their ids.
    struct Case
    {
        const char *name;
        std::function<QUuid()> id;
        std::function<void(bool)> setOpen;
        std::function<QWidget *()> content;
    };
    const Case cases[] = {
        {"select panel", [&] { return panel->portalId(); },
            [&](bool open) {
                // A click on the trigger toggles the panel, so the argument only states the
                // expected result. The loop has to alternate true and false for it to hold.
                QTest::mouseClick(panel->trigger(), Qt::LeftButton);
                EXPECT_EQ(panel->isOpen(), open);
            },
            [&] { return panel->anchored()->overlay()->content(); }},
        {"generic select", [&] { return stroke.widget()->portalId(); },
            [&](bool open) { stroke.widget()->setOpen(open); },
            [&] { return stroke.widget()->anchored()->overlay()->content(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid first = c.id();
        c.setOpen(true);
        EXPECT_EQ(w.container()->content(first), c.content());
        c.setOpen(false);
        EXPECT_TRUE(w.container()->isEmpty());
        // The second id is read after the closing and before the next opening, then must be the
        // one under which the content appears, with nothing left under the first.
        const QUuid second = c.id();
        EXPECT_NE(second, first);
        c.setOpen(true);
        EXPECT_EQ(w.container()->content(second), c.content());
        EXPECT_FALSE(w.container()->contains(first));
        // Closing at the end leaves the container empty for the next case, whose own check for
        // emptiness depends on it.
        c.setOpen(false);
    }
}

TEST(Select, ABlockSelectFillsItsFormRowAndItsMenuElidesLongLabels)
{
    OverlayWindow w;
    Binding<QString> choice(QStringLiteral("mint"));
    auto *select = new Select(choice, std::nullopt);
    select->addOption(QStringLiteral("Light"), QStringLiteral("light"))
        .addOption(QStringLiteral("Dark Mintgreen High Contrast Evening"), QStringLiteral("mint"));
    select->setMaximumWidth(400);
    // Wrapped first, made a block afterwards: the form follows the change.
    auto *form = new FormControl(select, QStringLiteral("Dark Mode Theme"));
    select->block(true);
    w.pageLayout->insertWidget(0, form);
    QCoreApplication::processEvents();
    EXPECT_EQ(select->trigger()->width(), 400) << "the row's width, up to the control's cap";

    select->setOpen(true);
    // The frame and panel are measured after a turn of the event loop, once the opened menu has
    // been laid out.
    nextTurn();
    QWidget *panel = select->anchored()->overlay()->panel();
    EXPECT_EQ(panel->width(), select->trigger()->width()) << "the menu is as wide as the trigger";
    // Mapping the point at the trigger's full height gives the first row below it, so only the gap
    // of 4 is added here.
    EXPECT_EQ(select->anchored()->overlay()->placement().frame.top(),
        select->trigger()->mapTo(w.view, QPoint(0, select->trigger()->height())).y() + 4)
        << "under the trigger, not over it";

    // A menu narrower than a label: the label ends in an ellipsis inside its row.
    const QString name = QStringLiteral("Dark Mintgreen High Contrast Evening");
    const Theme &t = select->theme();
    // The full label fits in 400 and must come back unchanged; at 140 it has to be shortened and
    // end in an ellipsis.
    EXPECT_EQ(selectMenuRowText(t, name, 400), name);
    const QString narrow = selectMenuRowText(t, name, 140);
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString();
    EXPECT_LT(narrow.size(), name.size());
    // Measures the shortened text in the body font and holds it to what a 140 px row leaves: two
    // sides of 12, a further 8, and the caption size plus 2 are taken off. With a caption size of
    // 12, that is 140 - 24 - 8 - 14 = 94.
    const QFontMetricsF metrics(t.typography().bodyMedium().font());
    EXPECT_LE(
        metrics.horizontalAdvance(narrow), 140 - 2 * 12 - 8 - (t.typography().caption().size + 2));
}
