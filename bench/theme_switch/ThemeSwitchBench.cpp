// Switches the theme of a window holding 1000 themed widgets, as the app does when the
// appearance changes, and counts how often each widget repaints.

#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int widgetCount = 1000;

// Counts its paint events and draws with two theme colours, so a switch changes what it shows.
class Tile : public HUI::ThemedWidget
{
public:
    using ThemedWidget::ThemedWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        const Theme &t = theme();
        QPainter painter(this);
        painter.fillRect(rect(), t.bgColor.muted);
        painter.setPen(t.borderColor.default_);
        // A one-pixel pen draws one pixel beyond the rectangle's width and height; the - 1 keeps
        // the border inside the tile.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The tiles are children of window, which deletes them; the vector only points to them.
struct Window
{
    QWidget window;
    std::vector<Tile *> tiles;
    bool dark = false;

    Window()
    {
        window.resize(40 * 20, 25 * 16);
        for (int i = 0; i < widgetCount; ++i) {
            auto *tile = new Tile(&window);
            // A grid of 40 columns by 25 rows in an 800 × 400 window. Tile 41 sits at (20, 16),
            // and the 2-pixel gaps keep one tile's repaint from touching its neighbours.
            tile->setGeometry((i % 40) * 20, (i / 40) * 16, 18, 14);
            tiles.push_back(tile);
        }
        HUI::withTheme(&window, Theme::lightTavrin());
        HUI::withThemeColorScheme(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "window not exposed\n");
        }
        settle();
    }

    static void settle()
    {
        // Handling an event can post further ones, so a single pass might leave paints pending.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // One switch between the app's light and dark themes, painted.
    void toggle()
    {
        dark = !dark;
        HUI::withTheme(&window, dark ? Theme::darkTavrin() : Theme::lightTavrin());
        settle();
    }
};

// Lets the benchmark function reach main's window; it must be set before the benchmarks run.
Window *shared = nullptr;

void BM_ThemeSwitch1000Widgets(benchmark::State &state)
{
    for (auto _ : state) {
        shared->toggle();
    }
}
BENCHMARK(BM_ThemeSwitch1000Widgets)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the variable when QApplication is built, so this has to come first. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Window window;
    shared = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const bool smoke = !qEnvironmentVariableIsEmpty("TAVRIN_BENCH_SMOKE");
    std::vector<double> times;
    int minPaints = 1 << 30, maxPaints = 0;
    for (int run = 0; run < (smoke ? 3 : 21); ++run) {
        for (Tile *tile : window.tiles) {
            // Starting each run from zero makes the counts those of a single switch.
            tile->paints = 0;
        }
        QElapsedTimer timer;
        timer.start();
        window.toggle();
        times.push_back(timer.nsecsElapsed() / 1e6);
        for (Tile *tile : window.tiles) {
            minPaints = std::min(minPaints, tile->paints);
            maxPaints = std::max(maxPaints, tile->paints);
        }
    }
    std::sort(times.begin(), times.end());
    // The median: index 10 of 21 sorted runs, or 1 of 3 in a smoke run.
    std::printf("theme_switch_1000_widgets: %.1f ms\n", times[times.size() / 2]);
    if (minPaints == maxPaints) {
        std::printf("repaints_per_widget: %d\n", minPaints);
    } else {
        std::printf("repaints_per_widget: %d..%d\n", minPaints, maxPaints);
    }
    // Success needs every tile painted exactly once in every run; the time does not affect the
    // exit code.
    return minPaints == 1 && maxPaints == 1 ? 0 : 1;
}
