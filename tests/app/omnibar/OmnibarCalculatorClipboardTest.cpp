/*
 * Runs the action of a calculator row and checks its effect on the real clipboard and on the
 * notification that hides the omnibar, first for a result and then for an error.
 */
#include "app/omnibar/OmnibarCalculator.h"
#include "app/omnibar/OmnibarNotifications.h"
#include "platform/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

TEST(OmnibarCalculatorClipboardTest, RunningTheValueRowCopiesItAndHidesTheOmnibar)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of this object. Its HTML is there so that the later check can
    // tell replacing from adding.
    auto *previous = new QMimeData;
    previous->setHtml(QStringLiteral("<b>old</b>"));
    clipboard->setMimeData(previous);

    int hides = 0;
    QObject context;
    NotificationCenter::shared().observe(
        OmnibarNotifications::hideOmnibar, &context, [&](const Notification &) { ++hides; });
    const auto row = OmnibarCalculator::calculate(
        QStringLiteral("2+2"), QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(row);
    row->action();
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->text() == QStringLiteral("4"); }, 5000));
    // The old contents are replaced, not added to.
    EXPECT_FALSE(clipboard->mimeData()->hasHtml());

    // Error rows do nothing.
    const auto error = OmnibarCalculator::calculate(QStringLiteral("1/0"));
    ASSERT_TRUE(error);
    // An error row still has a callable action, so callers need no check; the count stays 1 and
    // the clipboard keeps "4".
    error->action();
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(clipboard->text(), QStringLiteral("4"));
}
