/*
 * Checks when a list's scroll bar repaints, how much of itself it repaints, and whether the result
 * matches the library's ordinary scroll bar. The repaint cases show the bar beside a marker widget
 * in one window, change the bar, then ask the marker to update; once the marker has painted, a
 * repaint of the bar from the same change would have been logged too. The logs must therefore be
 * attached after the window's first paint and before the change. The last case needs no window and
 * compares two rendered images.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/ListScrollBar.h"
#include "HaldenKit/Components/ScrollBarStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace HUI;

namespace {

// A ten-thousand-row list's bar, 308 px tall, shown beside a marker widget.
struct Shown
{
    explicit Shown(int value)
    {
        auto *row = new QHBoxLayout(&window);
        bar = new ListScrollBar;
        marker = new QWidget;
        row->addWidget(bar);
        row->addWidget(marker);
        // Ten thousand rows of 41 px make 410,000 px. The maximum is one page less, 409,692, the
        // offset at which the last row touches the bottom.
        bar->setRange(0, 410'000 - 308);
        bar->setPageStep(308);
        bar->setSingleStep(41);
        bar->setValue(value);
        window.resize(120, 320);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Gets the first paint out of the way, so that a log attached afterwards sees only what a
        // test causes.
        QCoreApplication::processEvents();
    }
    QWidget window;
    ListScrollBar *bar;
    QWidget *marker;
};

TEST(ListScrollBar, RepaintsOnlyWhenWhatItShowsChanges)
{
    struct Case
    {
        const char *name;
        int value;
        std::function<void(QScrollBar &)> change;
        bool repaints;
    };
    // Maximums are rows times 41 less a page: 3,500 rows give 143,500 and 20 rows give 820. The
    // same step of 41 repaints from 0 but not from 200,000, so the size of a step alone does not
    // decide it.
    const Case cases[] = {
        {"narrowed to 3 500 rows, the handle still at its least length", 0,
            [](QScrollBar &bar) { bar.setMaximum(143'500 - 308); }, false},
        {"a row down in the middle, too little to move the handle", 200'000,
            [](QScrollBar &bar) { bar.setValue(200'041); }, false},
        {"a page step that keeps the handle", 0, [](QScrollBar &bar) { bar.setPageStep(300); },
            false},
        {"narrowed to 20 rows, a longer handle", 0,
            [](QScrollBar &bar) { bar.setMaximum(820 - 308); }, true},
        {"a row down from the top", 0, [](QScrollBar &bar) { bar.setValue(41); }, true},
        {"scrolled to the middle", 0, [](QScrollBar &bar) { bar.setValue(bar.maximum() / 2); },
            true},
        {"scrolled to the end", 200'000, [](QScrollBar &bar) { bar.setValue(bar.maximum()); },
            true},
        {"nothing left to scroll", 0, [](QScrollBar &bar) { bar.setRange(0, 0); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(c.value);
        FrameLog log(&shown.window, {shown.bar, shown.marker});
        c.change(*shown.bar);
        // A bar that must not repaint gives nothing to wait for. The marker always has to, so its
        // paint marks the end of the wait.
        shown.marker->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.painted.contains(shown.marker); }, 2000));
        EXPECT_EQ(log.painted.contains(shown.bar), c.repaints);
    }
}

// Records the part of a widget each paint event repaints.
class RepaintedParts : public QObject
{
public:
    explicit RepaintedParts(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> parts;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            parts << static_cast<QPaintEvent *>(event)->rect();
        }
        // False lets the event go on to the widget; true would swallow the paint and leave the bar
        // undrawn.
        return false;
    }
};

// Reads the pixels already on the screen. QWidget::render() would draw the widget afresh and hide
// a part that a partial repaint left stale. The grab is in device pixels, so at a ratio of 2 a
// widget at (10, 6) is cut out from (20, 12).
QImage onScreen(QWidget *widget)
{
    QWidget *window = widget->window();
    const QPixmap all = window->screen()->grabWindow(window->winId());
    const qreal scale = all.devicePixelRatio();
    const QRect part(widget->mapTo(window, QPoint()) * scale, widget->size() * scale);
    return all.toImage().copy(part).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A handle that moves along the groove repaints only around where it was and where it is, and
// the bar on screen is then the picture drawn whole.
TEST(ListScrollBar, AMovedHandleRepaintsOnlyAroundWhereItWasAndIs)
{
    struct Case
    {
        const char *name;
        int from;
        int to;
    };
    const Case cases[] = {
        {"down near the top", 4'100, 8'200},
        {"down in the middle", 200'000, 210'000},
        {"up in the middle", 200'000, 180'000},
        {"to the middle from near the top", 4'100, 205'000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(c.from);
        const QRect before = shown.bar->look().handle;
        RepaintedParts repainted(shown.bar);
        FrameLog log(&shown.window, {shown.marker});
        shown.bar->setValue(c.to);
        const QRect after = shown.bar->look().handle;
        // Without a moved handle there would be no repaint to measure.
        ASSERT_NE(before, after);
        shown.marker->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.painted.contains(shown.marker); }, 2000));
        ASSERT_EQ(repainted.parts.size(), 1);
        // Around the handles, as far as the bar is wide, where a style draws edges and shadow.
        const int reach = shown.bar->width();
        // With handles at rows 10 to 29 and 40 to 59 and a reach of 12, the union 10 to 59 grows
        // to -2 to 71 and is clipped to 0 to 71. QPaintEvent::rect() is a bounding rectangle, so
        // it spans the groove between the handles too.
        EXPECT_EQ(repainted.parts.first(),
            before.united(after).adjusted(0, -reach, 0, reach) & shown.bar->rect());
        // Has to be taken before repaint(), which draws the whole bar at once and would cover up
        // leftovers.
        const QImage partly = onScreen(shown.bar);
        shown.bar->repaint();
        const QImage whole = onScreen(shown.bar);
        EXPECT_EQ(partly, whole);
    }
}

// Drawn a band at a time, the bar is the same picture the library's scroll bar style draws in
// one go.
TEST(ListScrollBar, LooksLikeTheLibrarysScrollBar)
{
    struct Case
    {
        const char *name;
        int value;
        int maximum;
    };
    const Case cases[] = {
        {"at the top of a long list", 0, 410'000},
        {"in the middle", 600, 1200},
        {"at the end", 1200, 1200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QScrollBar stock(Qt::Vertical);
        themeScrollBar(&stock);
        ListScrollBar ours;
        QImage pictures[2];
        int i = 0;
        for (QScrollBar *bar : {&stock, static_cast<QScrollBar *>(&ours)}) {
            // The range goes first because a slider clamps its value to it: 600 would become 99
            // under Qt's default maximum.
            bar->setRange(0, c.maximum);
            bar->setPageStep(308);
            bar->setValue(c.value);
            bar->resize(bar->sizeHint().width(), 308);
            QImage &picture = pictures[i++];
            picture = QImage(bar->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so without the fill, spots that neither bar
            // paints could differ.
            picture.fill(Qt::transparent);
            bar->render(&picture);
        }
        EXPECT_EQ(pictures[0], pictures[1]);
    }
}

} // namespace
