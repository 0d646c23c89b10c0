#include "platform/x11/ActivationMend.h"
#include "platform/x11/PanelWindowHints.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Hidden and shown again before Qt's xcb plugin has counted the window as inactive (it waits
// 100 ms after a FocusOut for a FocusIn), the window got the focus back with nothing changing
// in Qt: no WindowActivate, no FocusIn for the field, no focus ring.
TEST(ActivationMend, AWindowShownAgainAtOnceIsActiveWithItsFieldFocused)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    ActivationMend::install();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Shown again at once"));
    window.resize(240, 80);
    auto *field = new QLineEdit(&window);
    field->setFocus();
    window.show();
    ASSERT_TRUE(DesktopTools::activate(quint32(window.winId())));
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow() && field->hasFocus(); }));

    int focusIns = 0;
    struct Counter : QObject
    {
        int &count;
        explicit Counter(int &count) : count(count) { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::FocusIn;
            return false;
        }
    } counter(focusIns);
    field->installEventFilter(&counter);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        window.hide();
        window.show();
        PanelWindowHints::requestActivation(window.windowHandle());
        EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow() && field->hasFocus(); }, 5000));
        EXPECT_EQ(focusIns, round + 1) << "the field heard of its focus";
    }
}

} // namespace
