// notes_search: search as you type over 10 000 notes. Every prefix of five queries is set as the
// notes window's search query (debounce 0: the sidebar has no search field of its own) and timed
// to the list's next X damage, seen from the probe's own connection. Beside it gnote, over as
// many notes of the same titles, has the same prefixes typed by XTest into its search entry,
// each key timed to the last damage of its window: gnote echoes the key first and redraws its
// list later, while ours draws once per query, so its first damage is also its last.
// TAVRIN_BENCH_SMOKE=1: a small workspace and one query, tavrin alone. NOTES_BENCH_PEERS=0: the
// full workload, tavrin alone.
#include "bench/notes_window/GnotePeer.h"
#include "bench/notes_window/NotesBenchWorkspace.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/DrawnAfterMark.h"
#include "bench/support/XTestInput.h"

#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/notes/model/NotesViewModel.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "app/notes/views/NotesView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QTemporaryDir>
#include <QThread>

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

void settle(int rounds = 50)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

using Clock = bench::DamageProbe::Clock;

// Turns the event loop until the window has drawn nothing for quietMs: a late repaint of the
// last step (the rest of a long list measured after its frame) must not be taken for the
// next step's.
void settleQuiet(bench::DamageProbe &probe, int quietMs = 150)
{
    const auto marked = Clock::now();
    probe.mark(marked);
    const auto quiet = std::chrono::milliseconds(quietMs);
    while (Clock::now() < marked + std::chrono::seconds(30)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (probe.damageAfterMark() ? probe.settledAfterMark(quietMs).has_value()
                                    : Clock::now() - marked >= quiet)
            return;
    }
}

// The last damage after the mark once none has come for quietMs while the program used at most
// a tick of processor time: gnote echoes a key in its entry at once and redraws its list only
// when the search is done, which can be seconds later.
std::optional<Clock::time_point> settledAndIdle(
    bench::DamageProbe &probe, uint32_t pid, int quietMs, int timeoutMs)
{
    const auto quiet = std::chrono::milliseconds(quietMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::deque<std::pair<Clock::time_point, int64_t>> ticks;
    while (Clock::now() < deadline) {
        const auto now = Clock::now();
        ticks.emplace_back(now, notes_bench::cpuTicks(pid));
        while (ticks.size() > 1 && ticks[1].first <= now - quiet)
            ticks.pop_front();
        if (ticks.front().first <= now - quiet && ticks.back().second - ticks.front().second <= 1)
            if (const auto settled = probe.settledAfterMark(quietMs))
                return settled;
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    return std::nullopt;
}

// Each prefix typed into gnote's search window, a key at a time, to the window settled; the
// entry emptied between queries.
std::optional<std::vector<double>> runGnote(
    const QStringList &queries, int notes, bench::DamageProbe &probe)
{
    bench::XTestInput input;
    if (!input.ok()) {
        std::printf("gnote: needs XTest\n");
        return std::nullopt;
    }
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("notes"));
    notes_bench::writeGnoteNotes(folder, notes);
    bench::ChildProgram gnote;
    if (!notes_bench::startGnote(gnote, home.path(), folder))
        return std::nullopt;
    constexpr int quietMs = 300;
    constexpr int timeoutMs = 180000;
    probe.watchNewWindow({.pid = 0, .wmClass = "gnote"});
    probe.mark();
    QDBusConnection::sessionBus().asyncCall(
        notes_bench::gnoteCall(QStringLiteral("DisplaySearch")));
    if (!probe.waitForWindow(60000) || !settledAndIdle(probe, gnote.pid(), quietMs, timeoutMs)) {
        std::printf("gnote: the search window did not show\n");
        return std::nullopt;
    }
    std::vector<double> samples;
    int missed = 0;
    for (const QString &query : queries) {
        for (const QChar letter : query) {
            const auto sent = input.tap(xcb_keysym_t(letter.toLower().unicode()));
            probe.mark(sent);
            if (const auto drawn = settledAndIdle(probe, gnote.pid(), quietMs, timeoutMs))
                samples.push_back(bench::ms(sent, *drawn));
            else
                ++missed;
            gnote.drain();
        }
        input.chord({XK_Control_L, XK_a});
        probe.mark(input.tap(XK_BackSpace));
        settledAndIdle(probe, gnote.pid(), quietMs, timeoutMs);
        gnote.drain();
    }
    std::printf("gnote: %d prefixes, %d drew nothing\n", int(samples.size()) + missed, missed);
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int notes = argc > 1 ? std::max(1, std::atoi(argv[1])) : smoke ? 300 : 10000;
    // Titles end in their number: each further digit narrows the matches, so every prefix
    // changes what the list shows.
    const QStringList queries = smoke
        ? QStringList {QStringLiteral("123")}
        : QStringList {QStringLiteral("4321"), QStringLiteral("1234"), QStringLiteral("5678"),
            QStringLiteral("8765"), QStringLiteral("2468")};
    bench::DamageProbe probe;
    if (!probe.ok()) {
        std::printf(
            "notes_search: needs an X server with DAMAGE (scripts/desktop-session run --)\n");
        return smoke ? 0 : 1;
    }
    QTemporaryDir root;
    notes_bench::fillWorkspace(root.path(), notes);
    WorkspaceIndex index(root.path());
    // As in a running app, whose cache has long loaded by the first search.
    index.finishLoadingSearchCache();
    NotesViewModel model([&] { return &index; });
    model.setSearchDebounceMs(0);
    NotesView view(model);
    HUI::withTheme(&view, Theme::lightTavrin());
    view.resize(1000, 700);
    view.move(40, 40);
    view.show();
    probe.watchWindow(xcb_window_t(view.winId()));
    settle();
    settleQuiet(probe);

    std::vector<double> samples;
    int missed = 0;
    for (const QString &query : queries) {
        for (int length = 1; length <= query.size(); ++length) {
            const auto sent = bench::DamageProbe::Clock::now();
            probe.mark(sent);
            model.setSearchQuery(query.left(length));
            if (const auto drawn = bench::drawnAfterMark(probe, 2000))
                samples.push_back(bench::ms(sent, *drawn));
            else
                ++missed;
            settleQuiet(probe);
        }
        model.setSearchQuery(QString());
        settleQuiet(probe);
    }
    std::printf(
        "%d notes, %d prefixes, %d drew nothing\n", notes, int(samples.size()) + missed, missed);
    if (samples.empty())
        return 1;
    std::optional<std::vector<double>> gnote;
    if (!smoke && qEnvironmentVariable("NOTES_BENCH_PEERS") != QLatin1String("0")) {
        view.hide();
        settle();
        gnote = runGnote(queries, notes, probe);
    }
    bench::printHeadline("search_keystroke_p50", bench::percentile(samples, 0.5), "ms");
    bench::printHeadline("search_keystroke_p99", bench::percentile(samples, 0.99), "ms");
    if (gnote && !gnote->empty()) {
        bench::printHeadline("gnote_search_keystroke_p50", bench::percentile(*gnote, 0.5), "ms");
        bench::printHeadline("gnote_search_keystroke_p99", bench::percentile(*gnote, 0.99), "ms");
        bench::printHeadline("search_keystroke_p99_ratio_to_gnote",
            bench::percentile(samples, 0.99) / bench::percentile(*gnote, 0.99), "x", 4);
    }
    return 0;
}
