// What a user of a long model picker waits for: a click on the trigger until the panel is drawn
// with its filter focused, and each key typed into the filter ("model-4" a prefix at a time, then
// erased) until the narrowed list is drawn. 10 000 items, flat and in 20 groups, in a 900×800
// window. rofi -dmenu -i gets the same lines and keys. In-process, what the panel hands its list
// when the items or the selection change (itemsForList, which logs its own time).
#include "HaldenKit/Components/FilteredActionList.h"
#include "HaldenKit/Components/LibraryLog.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/SelectPanel.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/PaintTiming.h"
#include "bench/support/RofiDmenu.h"
#include "bench/support/XTestInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace {

bool smoke()
{
    // Being set is enough: an empty value or "0" also selects the short run.
    return qEnvironmentVariableIsSet("TAVRIN_BENCH_SMOKE");
}

int itemCount()
{
    return smoke() ? 1000 : 10'000;
}

const char *const kinds[]
    = {"fast", "careful", "long context", "vision", "small", "translator", "coder", "reasoning"};

// Everything in an item follows from its index, so each run and rofi get the same lines. Item 27
// becomes "model-27 vision" (27 % 8 = 3) and, when grouped, belongs to g7 (27 % 20). Neighbouring
// items fall into different groups, so a group's members are spread over the whole vector.
std::vector<HUI::FilteredActionListItem> makeItems(int count, bool grouped)
{
    std::vector<HUI::FilteredActionListItem> items;
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        HUI::FilteredActionListItem item;
        item.id = QStringLiteral("model-%1").arg(i);
        item.text
            = QStringLiteral("model-%1 %2").arg(i).arg(QLatin1String(kinds[i % std::size(kinds)]));
        if (grouped) {
            item.groupId = QStringLiteral("g%1").arg(i % 20);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The ids g0 to g19 must match the i % 20 in makeItems; change both together.
std::vector<HUI::FilteredActionListGroup> makeGroups()
{
    std::vector<HUI::FilteredActionListGroup> groups;
    for (int g = 0; g < 20; ++g) {
        groups.push_back({QStringLiteral("g%1").arg(g), QStringLiteral("g%1").arg(g),
            QStringLiteral("Provider %1").arg(g)});
    }
    return groups;
}

// Milliseconds, successful samples only: a round or key that was not seen drawn adds nothing, so
// the vectors can be shorter than the number of attempts.
struct Figures
{
    std::vector<double> open;
    std::vector<double> keys;
};

// Builds a fresh window for one list shape, then opens, sometimes types into, and closes the panel
// once per round. Without the X extensions it returns empty figures, which main turns into a
// failing exit code.
Figures measure(bool grouped, int rounds, const std::vector<xcb_keysym_t> &keys)
{
    Figures figures;
    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok()) {
        std::fprintf(stderr, "select_panel_bench needs an X server with DAMAGE and XTEST\n");
        return figures;
    }
    HUI::Binding<bool> open(false);
    auto window = std::make_unique<HUI::PortalContainerView>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    std::optional<std::vector<HUI::FilteredActionListGroup>> groups;
    if (grouped) {
        groups = makeGroups();
    }
    auto *panel = new HUI::SelectPanel(open, QStringLiteral("Select a model"),
        makeItems(itemCount(), grouped),
        HUI::Binding<QStringList>(QStringList {QStringLiteral("model-1")}),
        HUI::SelectPanelSelectionMode::single, groups);
    panel->placeholderText(QStringLiteral("Search models..."))
        .overlayWidth(HUI::OverlayWidth::medium);
    column->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    window->setContent(content);
    HUI::withTheme(window.get(), Theme::light());
    HUI::withThemeColorScheme(window.get());
    window->resize(900, 800);
    window->move(40, 40);
    window->show();
    probe.watchWindow(xcb_window_t(window->winId()));
    window->activateWindow();
    // Lets the window's first paints and its activation pass, so they are not taken for the first
    // click's result.
    bench::settle(500);

    bench::PaintMark mark(probe);
    // Worked out once and clicked in every round, which holds because the window is not moved or
    // resized after this point.
    const QPoint trigger = panel->trigger()->mapToGlobal(panel->trigger()->rect().center());
    // The pointer is placed and left to settle before any timing, so the trigger's hover paint
    // stays out of the first round.
    input.moveTo(trigger.x(), trigger.y());
    input.sync();
    bench::settle(100);
    for (int round = 0; round < rounds; ++round) {
        // Armed before the click, so that a paint following at once is not missed.
        mark.arm(panel->panelContent());
        const auto clicked = input.click();
        const auto drawn = bench::drawnAfterPaint(mark, probe, 20000);
        // The focused widget must be a line edit inside this panel. The null check comes first, so
        // isAncestorOf is not reached when nothing has focus.
        const bool focused = qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr
            && panel->panelContent()->isAncestorOf(QApplication::focusWidget());
        if (drawn && focused) {
            figures.open.push_back(bench::msBetween(clicked, *drawn));
        } else {
            std::fprintf(stderr, "round %d: the panel %s (open %d, painted %d)\n", round,
                drawn ? "opened without focusing its filter" : "was not drawn", int(open.get()),
                int(mark.fired()));
        }
        bench::settle(60);
        // Typing in every other round keeps the run short.
        if (round % 2 == 0) {
            QListView *list = panel->list()->listView();
            for (const xcb_keysym_t key : keys) {
                // The list's viewport is armed rather than the whole panel, so the filter field
                // repainting its own text is not the paint waited for.
                mark.arm(list->viewport());
                const auto sent = input.tap(key);
                // A key whose paint is not seen in time is dropped instead of being counted as a
                // very long one.
                if (const auto seen = bench::drawnAfterPaint(mark, probe, 2000)) {
                    figures.keys.push_back(bench::msBetween(sent, *seen));
                }
                bench::settle(30);
            }
        }
        // Closed as a user closes it; the focus goes back to the trigger.
        input.tap(XK_Escape);
        bench::settle(80);
        // If Escape left the panel open, it is closed through the binding, so the next click again
        // starts from a closed panel.
        if (open.get()) {
            open.set(false);
            bench::settle(80);
        }
    }
    return figures;
}

// Filled by the log handler in BM_ItemsForList and read by main once the benchmarks have run.
std::vector<double> itemsForListMs;

void BM_ItemsForList(benchmark::State &state)
{
    HUI::SelectPanel panel(HUI::Binding<bool>(false), QStringLiteral("Select a model"),
        makeItems(itemCount(), false),
        HUI::Binding<QStringList>(QStringList {QStringLiteral("model-7")}));
    // Tied to the wording of the log line: if that text changes, nothing matches and no times are
    // collected.
    const QRegularExpression figure(QStringLiteral("itemsForList: ([0-9.]+)ms"));
    // Installed after the panel is built, so lines logged during construction are not counted.
    HUI::setLogHandler([&](const QString &line) {
        if (const auto match = figure.match(line); match.hasMatch()) {
            itemsForListMs.push_back(match.captured(1).toDouble());
        }
    });
    // If the library repeats the benchmark, only the last repetition's times remain.
    itemsForListMs.clear();
    for (auto _ : state) {
        benchmark::DoNotOptimize(panel.itemsForList());
    }
    // The handler refers to the local regular expression, so it must be removed before this
    // function returns.
    HUI::setLogHandler({});
}
BENCHMARK(BM_ItemsForList)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A blinking text cursor would repaint the filter by itself and could be mistaken for the
    // answer to a key.
    QApplication::setCursorFlashTime(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // All 10 000 texts contain "model-", so only the final 4 narrows the list, to 1111 texts (1 +
    // 10 + 100 + 1000).
    const std::vector<xcb_keysym_t> keys = bench::typedThenErased("model-4");
    const int rounds = smoke() ? 2 : 12;
    const Figures flat = measure(false, rounds, keys);
    const Figures grouped = measure(true, rounds, keys);
    std::vector<double> rofi;
    if (!smoke()) {
        std::vector<std::string> lines;
        for (const HUI::FilteredActionListItem &item : makeItems(itemCount(), false)) {
            lines.push_back(item.text.toStdString());
        }
        // Half the rounds, because measure types only in even ones: 12 rounds give 6 typing passes
        // on both sides.
        rofi = bench::rofiKeystrokeMs(lines, keys, rounds / 2, {"-i"});
    }
    const double ours = bench::median(flat.keys);
    const double peer = bench::median(rofi);
    bench::printHeadline("select_panel_open_p95_ms", bench::percentile(flat.open, 0.95), "ms");
    bench::printHeadline("select_panel_grouped_open_ms", bench::median(grouped.open), "ms");
    bench::printHeadline("filter_keystroke_median_ms", ours, "ms", 2);
    bench::printHeadline(
        "filter_keystroke_grouped_p95_ms", bench::percentile(grouped.keys, 0.95), "ms", 2);
    bench::printHeadline("rofi_keystroke_median_ms", peer, "ms", 2);
    bench::printHeadline("select_panel_open_ms", bench::median(flat.open), "ms");
    bench::printHeadline("filter_keystroke_p95_ms", bench::percentile(flat.keys, 0.95), "ms", 2);
    bench::printHeadline("rofi_keystroke_p95_ms", bench::percentile(rofi, 0.95), "ms", 2);
    // In a smoke run rofi is not started, so the guard avoids dividing by a zero median.
    bench::printHeadline("keystroke_ratio_to_rofi", peer > 0 ? ours / peer : 0, "x", 2);
    bench::printHeadline("items_for_list_ms", bench::percentile(itemsForListMs, 0.95), "ms", 2);
    // Rofi's figures are not required here, so a run without them can still succeed.
    const bool measured = !flat.open.empty() && !flat.keys.empty() && !grouped.open.empty();
    return measured ? 0 : 1;
}
