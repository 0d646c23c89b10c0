/*
 * Drives a modal dialog and its confirmation variant with synthetic keys and clicks. Each test
 * parents the dialog to the page of an OverlayWindow, presents it through a Binding<bool> that
 * starts out true, and lets the event loop run before it looks at visibility or focus. That flag
 * is the state test and dialog share: reading it back tells whether a gesture closed the dialog.
 * Callbacks append to local containers, so the tests check how often and in what order they ran as
 * well as that they ran.
 */
#include "OverlayFixture.h"

#include "HaldenKit/Components/AnchoredOverlay.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Overlay.h"
#include "HaldenKit/Components/Select.h"
#include "tests/support/lib/WaitUntil.h"

#include <QShortcut>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Five pixels in from the bottom right, in the widget's own coordinates: a widget of 800 by 600
// gives (795, 595). On a dialog this point falls on the dimmed area, outside the centred panel.
QPoint corner(const QWidget *in)
{
    return QPoint(in->width() - 5, in->height() - 5);
}

// Counts the events of one type that reach the objects it watches.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type) : type(type) { }
    int count = 0;

protected:
    // Returning false passes each event on to its target, so watching a widget does not change how
    // it lays out or paints.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a matching event and 0 for the rest.
        count += event->type() == type;
        return false;
    }

private:
    QEvent::Type type;
};

} // namespace

// The order of clearing and reporting cannot be seen once the gesture is over, so the close
// callback itself samples the flag and stores it beside the gesture.
TEST(Dialog, ClosePathsClearTheFlagThenReportTheGesture)
{
    struct Case
    {
        const char *name;
        std::function<void(OverlayWindow &, Dialog *)> act;
        DialogCloseGesture gesture;
    };
    // A click on the dimmed area is expected to report the same gesture as the Escape key; the
    // close button alone has its own.
    const Case cases[] = {
        {"Escape in the panel",
            [](OverlayWindow &, Dialog *d) {
                // Sent to whatever has the focus, so this case also depends on the dialog having
                // taken the focus when it opened.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            },
            DialogCloseGesture::escape},
        {"a click on the dimmed area",
            [](OverlayWindow &w, Dialog *d) {
                QTest::mouseClick(d, Qt::LeftButton, {}, corner(d));
            },
            DialogCloseGesture::escape},
        {"the close button",
            [](OverlayWindow &, Dialog *d) { QTest::mouseClick(d->closeButton(), Qt::LeftButton); },
            DialogCloseGesture::closeButton},
    };
    // Each case closes its dialog, so the next one starts with a new window, flag and dialog.
    for (const Case &c : cases) {
        OverlayWindow w;
        Binding<bool> presented(true);
        std::vector<std::pair<DialogCloseGesture, bool>> closes;
        auto *dialog = new Dialog(presented, QStringLiteral("Edit"), new QLineEdit, w.page);
        dialog->onClose([&](DialogCloseGesture g) { closes.emplace_back(g, presented.get()); });
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog->isVisible()) << c.name;
        c.act(w, dialog);
        // Exactly one report per gesture. It has to be an ASSERT, because the lines below index
        // the first element.
        ASSERT_EQ(closes.size(), 1u) << c.name;
        EXPECT_EQ(closes[0].first, c.gesture) << c.name;
        EXPECT_FALSE(closes[0].second) << c.name << ": the flag is clear before the report";
        EXPECT_FALSE(dialog->isVisible()) << c.name;
    }
}

// Return is tried in three situations: no confirm handler, a focused footer button, and a confirm
// handler set. The body is a bare QWidget with nothing to focus, which is why the focus starts on
// the last footer button.
TEST(Dialog, ReturnRunsConfirmElseTheLastButtonAndAFocusedButtonRunsItself)
{
    OverlayWindow w;
    Binding<bool> presented(true);
    QStringList ran;
    auto *dialog = new Dialog(presented, QStringLiteral("Edit"), new QWidget, w.page);
    dialog->footerButtons({{QStringLiteral("Cancel"), ButtonVariant::default_,
                               [&] { ran << QStringLiteral("cancel"); }},
        {QStringLiteral("Save"), ButtonVariant::primary, [&] { ran << QStringLiteral("save"); }}});
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), dialog->footerButtonWidgets().back())
        << "no control in the body: the last footer button";
    // The key goes to the panel, not to the focused Save button, so it is the dialog's own choice
    // of action that runs.
    QTest::keyClick(dialog->panel(), Qt::Key_Return);
    EXPECT_EQ(ran, (QStringList {QStringLiteral("save")}));
    Button *cancel = dialog->footerButtonWidgets().front();
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    // The list still holds "save" from the step before, hence the look at its last entry.
    EXPECT_EQ(ran.back(), QStringLiteral("cancel")) << "Return on a focused button runs it";
    ran.clear();
    // Set after the buttons and while the dialog is open; from here on it takes the place of the
    // last button for Return.
    dialog->onConfirm([&] { ran << QStringLiteral("confirm"); });
    QTest::keyClick(dialog->panel(), Qt::Key_Return);
    EXPECT_EQ(ran, (QStringList {QStringLiteral("confirm")}));
    EXPECT_TRUE(presented.get()) << "Return does not close";
}

// Laid out, an open dialog waits for the next change: a layout pass that set off another
// repainted the whole host on every turn of the event loop and kept a core busy.
TEST(Dialog, AnOpenDialogRestsUntilItsContentChanges)
{
    OverlayWindow w;
    Binding<bool> presented(true);
    auto *dialog = new Dialog(presented, QStringLiteral("Edit"), new QLineEdit, w.page);
    dialog->footerButtons({{QStringLiteral("Save"), ButtonVariant::primary, [] {}}});
    ASSERT_TRUE(handleWhatIsQueued());
    ASSERT_TRUE(dialog->isVisible());
    EventCounter layouts(QEvent::LayoutRequest);
    EventCounter paints(QEvent::Paint);
    // Zeroes both counters, then runs five turns of the event loop and holds if neither counter
    // moved. A turn that fails to finish ends the check at once with false. The counts are left
    // standing so that the failure message can print them.
    const auto rested = [&] {
        layouts.count = paints.count = 0;
        for (int turn = 0; turn < 5; ++turn) {
            if (!handleWhatIsQueued()) {
                return false;
            }
        }
        return layouts.count == 0 && paints.count == 0;
    };
    // A turn or two to settle what opening queued.
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(handleWhatIsQueued());
    }
    // Installed after the settling turns, so the work of opening is not counted. Layout requests
    // are watched on the panel, paints on the whole dialog.
    dialog->panel()->installEventFilter(&layouts);
    dialog->installEventFilter(&paints);
    EXPECT_TRUE(rested()) << layouts.count << " layout passes and " << paints.count
                          << " repaints of an unchanged dialog";

    // A subtitle shown late still counts: the panel grows by its line, then rests again.
    const int before = dialog->panelGeometry().height();
    dialog->subtitle(QStringLiteral("Shown on the next open"));
    // The new height is waited for instead of read at once, and the turns after it let the growth
    // settle before the counters are zeroed again.
    ASSERT_TRUE(waitUntil([&] { return dialog->panelGeometry().height() > before; }));
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(handleWhatIsQueued());
    }
    EXPECT_TRUE(rested()) << layouts.count << " layout passes and " << paints.count
                          << " repaints after the subtitle";
}

// The shortcut belongs to the host window, an ancestor of the page, so Ctrl+S typed in the dialog
// would raise the count if the dialog let it through.
TEST(Dialog, FocusStaysInsideAndTheHostsShortcutsStayQuiet)
{
    OverlayWindow w;
    int saves = 0;
    auto *save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &w.window);
    QObject::connect(save, &QShortcut::activated, [&] { ++saves; });
    Binding<bool> presented(true);
    auto *field = new QLineEdit;
    auto *dialog = new Dialog(presented, QStringLiteral("Edit"), field, w.page);
    dialog->footerButtons({{QStringLiteral("Save"), ButtonVariant::primary, [] {}}});
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field) << "the body's first control";
    // Each Tab goes to the widget that has the focus by then, so the loop walks the focus chain
    // and fails at the very step that leaves the panel.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(dialog->panel()->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    // The limit follows the page: one 600 high allows a dialog of 528.
    EXPECT_EQ(dialog->maxDialogHeight(), w.page->height() - 72)
        << "the host's height, not the screen's";
    EXPECT_EQ(dialog->panelGeometry().width(), 640);
}

// Two layers are open at once, and one Escape may close just the upper one. The flag must still be
// true after the first key and false after the second.
TEST(Dialog, EscapeClosesASelectInsideFirstThenTheDialog)
{
    OverlayWindow w;
    Binding<bool> presented(true);
    Binding<QString> choice(QStringLiteral("b"));
    auto *select = new Select(choice, std::nullopt);
    select->addOption(QStringLiteral("Alpha"), QStringLiteral("a"))
        .addOption(QStringLiteral("Beta"), QStringLiteral("b"));
    new Dialog(presented, QStringLiteral("Edit"), select, w.page);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), select->trigger());
    QTest::keyClick(select->trigger(), Qt::Key_Down);
    ASSERT_TRUE(select->isOpen());
    // indexOf gives -1 for a stranger, so this says the backdrop is a direct child of the window's
    // view.
    EXPECT_GT(w.view->children().indexOf(select->anchored()->overlay()->backdrop()), -1)
        << "the menu floats in the window's container, above the dialog";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(presented.get());
    // The focus is back on the trigger after a further turn; the second Escape is sent to the
    // focused widget and relies on that.
    nextTurn();
    EXPECT_EQ(QApplication::focusWidget(), select->trigger());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(presented.get());
}

// Passing a checkbox label to withMessage is what sets the gate here. The test tries the closed
// gate by mouse and by Return, opens it, closes it again, and confirms once it is open.
TEST(ConfirmationDialog, TheGateHoldsConfirmUntilTicked)
{
    OverlayWindow w;
    Binding<bool> presented(true);
    std::vector<ConfirmationDialog::ConfirmationCloseGesture> closes;
    auto *ask = ConfirmationDialog::withMessage(presented, QStringLiteral("Delete?"),
        QStringLiteral("This cannot be undone."), w.page, QStringLiteral("I understand"));
    ask->confirmButtonType(ConfirmationDialog::ConfirmButtonType::danger).onClose([&](auto g) {
        closes.push_back(g);
    });
    QCoreApplication::processEvents();
    Dialog *dialog = ask->dialog();
    ASSERT_EQ(dialog->footerButtonWidgets().size(), 2u);
    EXPECT_EQ(dialog->footerButtonWidgets()[0]->label(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->footerButtonWidgets()[1]->label(), QStringLiteral("OK"));
    EXPECT_EQ(dialog->footerButtonWidgets()[1]->buttonVariant(), ButtonVariant::danger);
    EXPECT_EQ(dialog->dialogRole(), QStringLiteral("alertdialog"));
    EXPECT_FALSE(dialog->footerButtonWidgets()[1]->isEnabled()) << "shown unavailable while gated";

    QTest::mouseClick(dialog->footerButtonWidgets()[1], Qt::LeftButton);
    QTest::keyClick(dialog->panel(), Qt::Key_Return);
    EXPECT_TRUE(closes.empty()) << "Confirm and Return do nothing while the box is clear";
    EXPECT_TRUE(presented.get());

    auto *box = ask->checkboxRow()->findChild<Checkbox *>();
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    // The second click undoes the first, so the box is clear again when Return is pressed; the
    // third click below leaves it ticked.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(dialog->panel(), Qt::Key_Return);
    EXPECT_TRUE(closes.empty()) << "unticking closes the gate again";
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(dialog->footerButtonWidgets()[1]->isEnabled());
    QTest::keyClick(dialog->panel(), Qt::Key_Return);
    EXPECT_EQ(closes, (std::vector {ConfirmationDialog::ConfirmationCloseGesture::confirm}));
    EXPECT_FALSE(presented.get());
}

// The checkbox is present and never ticked here, so both ways out have to work while the gate is
// closed.
TEST(ConfirmationDialog, CancelAndEscapeAlwaysClose)
{
    struct Case
    {
        const char *name;
        bool cancel;
        ConfirmationDialog::ConfirmationCloseGesture gesture;
    };
    const Case cases[] = {
        {"Cancel", true, ConfirmationDialog::ConfirmationCloseGesture::cancel},
        {"Escape", false, ConfirmationDialog::ConfirmationCloseGesture::escape},
    };
    for (const Case &c : cases) {
        OverlayWindow w;
        Binding<bool> presented(true);
        std::vector<ConfirmationDialog::ConfirmationCloseGesture> closes;
        auto *ask = ConfirmationDialog::withMessage(presented, QStringLiteral("Delete?"),
            QStringLiteral("Sure?"), w.page, QStringLiteral("I understand"));
        ask->onClose([&](auto g) { closes.push_back(g); });
        QCoreApplication::processEvents();
        if (c.cancel) {
            QTest::mouseClick(ask->dialog()->footerButtonWidgets()[0], Qt::LeftButton);
        } else {
            QTest::keyClick(ask->dialog()->panel(), Qt::Key_Escape);
        }
        // Comparing the whole vector also rules out a second report.
        EXPECT_EQ(closes, (std::vector {c.gesture})) << c.name;
        EXPECT_FALSE(presented.get()) << c.name;
    }
}
