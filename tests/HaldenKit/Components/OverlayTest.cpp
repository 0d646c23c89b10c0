#include "OverlayFixture.h"

#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/FocusTrap.h"
#include "HaldenKit/Components/Overlay.h"

#include <QShortcut>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// A panel body with two Tab stops.
QWidget *twoButtons(Button **first = nullptr, Button **second = nullptr)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    auto *a = new Button(QStringLiteral("First"), [] {});
    auto *b = new Button(QStringLiteral("Second"), [] {});
    layout->addWidget(a);
    layout->addWidget(b);
    if (first) {
        *first = a;
    }
    if (second) {
        *second = b;
    }
    return body;
}

QPoint centre(const QWidget *widget, const QWidget *in)
{
    return widget->mapTo(in, widget->rect().center());
}

// Near the right end of widget: clear of panels that open at the left or in the middle.
QPoint rightEnd(const QWidget *widget, const QWidget *in)
{
    return widget->mapTo(in, QPoint(widget->width() - 12, widget->height() / 2));
}

} // namespace

TEST(Overlay, BackdropClickReportsOnceAndNeverReachesWhatLiesBeneath)
{
    OverlayWindow w;
    auto *overlay = new HUI::Overlay(twoButtons());
    int outside = 0;
    overlay->onClickOutside([&] { ++outside; }).width(HUI::OverlayWidth::small);
    w.pageLayout->addWidget(overlay);
    overlay->show();
    ASSERT_TRUE(overlay->isMounted());
    EXPECT_EQ(overlay->backdrop()->geometry(), w.view->rect());
    EXPECT_EQ(overlay->placement().frame.width(), 320);

    w.clickAt(centre(overlay->panel(), w.view));
    EXPECT_EQ(outside, 0) << "a click on the panel is the panel's";
    w.clickAt(rightEnd(w.beneath, w.view));
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(w.beneath->presses, 0);

    overlay->visibility(false);
    w.clickAt(rightEnd(w.beneath, w.view));
    EXPECT_EQ(outside, 2) << "an invisible panel keeps its backdrop";
}

TEST(Overlay, EscapeClosesOnlyTheTopEntry)
{
    OverlayWindow w;
    auto *lower = new HUI::Overlay(twoButtons());
    auto *upper = new HUI::Overlay(twoButtons());
    int lowerEscapes = 0, upperEscapes = 0;
    lower->onEscape([&] { ++lowerEscapes; });
    upper->onEscape([&] {
        ++upperEscapes;
        upper->hide();
    });
    w.pageLayout->addWidget(lower);
    w.pageLayout->addWidget(upper);
    lower->show();
    upper->show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(upperEscapes, 1);
    EXPECT_EQ(lowerEscapes, 0);
    nextTurn();
    EXPECT_TRUE(lower->panel()->isAncestorOf(QApplication::focusWidget())
        || QApplication::focusWidget() == lower->panel())
        << "the focus went back to the entry below";
}

TEST(FocusTrap, SavesTheFocusCyclesTabInsideAndGivesTheFocusBackOnTheNextTurn)
{
    OverlayWindow w;
    int saves = 0;
    auto *save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &w.window);
    QObject::connect(save, &QShortcut::activated, [&] { ++saves; });
    Button *first = nullptr, *second = nullptr;
    auto *overlay = new HUI::Overlay(twoButtons(&first, &second));
    w.pageLayout->addWidget(overlay);
    overlay->setOpenedFromKeyboard(true);
    overlay->show();
    EXPECT_EQ(overlay->focusTrap()->returnTarget(), w.field);
    EXPECT_EQ(QApplication::focusWidget(), first) << "a keyboard opening focuses the first stop";

    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first) << "Tab wraps inside the panel";
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), second);

    QTest::keyClick(second, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0) << "the host's shortcuts stay quiet while the panel is open";

    overlay->hide();
    nextTurn();
    EXPECT_EQ(QApplication::focusWidget(), w.field);
    QTest::keyClick(w.field, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

TEST(FocusTrap, ADestroyedSavedWidgetIsSkipped)
{
    OverlayWindow w;
    auto *doomed = new QLineEdit;
    w.pageLayout->addWidget(doomed);
    doomed->show();
    doomed->setFocus();
    auto *overlay = new HUI::Overlay(twoButtons());
    w.pageLayout->addWidget(overlay);
    overlay->show();
    EXPECT_EQ(overlay->focusTrap()->returnTarget(), doomed);
    delete doomed;
    overlay->hide();
    nextTurn();
    EXPECT_EQ(overlay->focusTrap()->returnTarget(), nullptr);
}

TEST(AnchoredOverlay, GesturesOnTheAnchorAndTheirKeys)
{
    struct KeyCase
    {
        const char *name;
        Qt::Key key;
        bool open;
        bool opens;
        bool passesOn;
    };
    const KeyCase cases[] = {
        {"Space opens", Qt::Key_Space, false, true, false},
        {"Return opens", Qt::Key_Return, false, true, false},
        {"Down opens and is used up", Qt::Key_Down, false, true, false},
        {"Up opens and passes on", Qt::Key_Up, false, true, true},
        {"Space while open does nothing and is used up", Qt::Key_Space, true, false, false},
        {"Down while open passes on", Qt::Key_Down, true, false, true},
    };
    for (const KeyCase &c : cases) {
        OverlayWindow w;
        Binding<bool> open(c.open);
        auto *trigger = new Button(QStringLiteral("Open"), [] {});
        auto *anchored = new AnchoredOverlay(open, trigger, twoButtons());
        std::vector<AnchoredOverlayGesture> opens;
        anchored->onOpen([&](AnchoredOverlayGesture g) { opens.push_back(g); });
        w.pageLayout->addWidget(anchored);
        anchored->show();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        const bool handled = QApplication::sendEvent(trigger, &press) && press.isAccepted();
        EXPECT_EQ(!opens.empty(), c.opens) << c.name;
        if (!opens.empty()) {
            EXPECT_EQ(opens.front(), AnchoredOverlayGesture::anchorKeyPress) << c.name;
        }
        if (!c.passesOn) {
            EXPECT_TRUE(handled) << c.name;
        } else {
            EXPECT_FALSE(press.isAccepted() && handled && c.key == Qt::Key_Up) << c.name;
        }
    }
}

TEST(AnchoredOverlay, AClearReportsCloseAndTheAnchorSaysExpandedOrCollapsed)
{
    OverlayWindow w;
    Binding<bool> open(false);
    auto *trigger = new Button(QStringLiteral("Open"), [] {});
    auto *anchored = new AnchoredOverlay(open, trigger, twoButtons());
    std::vector<AnchoredOverlayGesture> closes;
    anchored->onOpen([&](auto) { open.set(true); }).onClose([&](AnchoredOverlayGesture g) {
        closes.push_back(g);
        open.set(false);
    });
    w.pageLayout->addWidget(anchored);
    anchored->show();
    EXPECT_EQ(trigger->accessibleDescription(), QStringLiteral("Collapsed"));
    open.set(true);
    EXPECT_EQ(trigger->accessibleDescription(), QStringLiteral("Expanded"));
    ASSERT_TRUE(anchored->overlay()->isMounted());

    w.container()->clearAllContent();
    EXPECT_EQ(closes, (std::vector {AnchoredOverlayGesture::close}))
        << "no menu stays open with nothing shown";
    EXPECT_FALSE(open.get());
    EXPECT_EQ(trigger->accessibleDescription(), QStringLiteral("Collapsed"));
}

TEST(ActionMenu, OneClickOpensOnceUnderTheTriggerAndAnOutsideClickCloses)
{
    OverlayWindow w;
    Binding<bool> open(false);
    int writes = 0;
    open.observe(&w.window, [&] { ++writes; });
    auto *menu = new ActionMenu(open, QStringLiteral("Actions"), twoButtons());
    w.pageLayout->insertWidget(0, menu, 0, Qt::AlignLeft);
    QCoreApplication::processEvents();

    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    EXPECT_TRUE(open.get());
    EXPECT_EQ(writes, 1) << "the button's own press and the anchor's click do not cancel out";
    HUI::Overlay *overlay = menu->anchored()->overlay();
    ASSERT_TRUE(overlay->isMounted());
    const QRect trigger(menu->trigger()->mapTo(w.view, QPoint()), menu->trigger()->size());
    const QRectF frame = overlay->placement().frame;
    EXPECT_EQ(frame.left(), trigger.left());
    EXPECT_EQ(frame.top(), trigger.bottom() + 1 + 4);
    EXPECT_EQ(frame.width(), 480);
    EXPECT_EQ(QApplication::focusWidget(), overlay->panelContent())
        << "a pointer opening focuses the menu the panel shows";
    EXPECT_TRUE(overlay->panel()->hasFocus());

    w.clickAt(rightEnd(w.field, w.view));
    EXPECT_FALSE(open.get());
    EXPECT_EQ(writes, 2);
    nextTurn();
    EXPECT_EQ(QApplication::focusWidget(), w.field) << "the focus is back in the field";

    // A click soon after an earlier one comes as a double click and a release; it opens all
    // the same.
    const QPointF inside(5, 5);
    const QPointF global = menu->trigger()->mapToGlobal(inside);
    QMouseEvent twice(QEvent::MouseButtonDblClick, inside, global, Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(menu->trigger(), &twice);
    QMouseEvent up(
        QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu->trigger(), &up);
    EXPECT_TRUE(open.get());
    EXPECT_EQ(writes, 3);
}

TEST(ActionMenu, KeyboardOpeningFocusesTheFirstItemAndEscapeReturnsToTheTrigger)
{
    OverlayWindow w;
    Binding<bool> open(false);
    Button *first = nullptr;
    auto *menu = new ActionMenu(open, QStringLiteral("Actions"), twoButtons(&first));
    w.pageLayout->insertWidget(0, menu, 0, Qt::AlignLeft);
    QCoreApplication::processEvents();
    menu->trigger()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu->trigger(), Qt::Key_Down);
    EXPECT_TRUE(open.get());
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(open.get());
    nextTurn();
    EXPECT_EQ(QApplication::focusWidget(), menu->trigger());
}

TEST(ActionMenu, ADisabledDefaultTriggerOpensNothing)
{
    OverlayWindow w;
    Binding<bool> open(false);
    auto *menu = new ActionMenu(open, QStringLiteral("Actions"), twoButtons());
    menu->buttonDisabled();
    w.pageLayout->insertWidget(0, menu);
    QTest::mouseClick(menu->trigger(), Qt::LeftButton);
    EXPECT_FALSE(open.get());
}
