// notes_search: search as you type over 10 000 notes. Every prefix of five queries is set as the
// notes window's search query (debounce 0: the sidebar has no search field of its own) and timed
// to the list's next X damage, seen from the probe's own connection.
// TAVRIN_BENCH_SMOKE=1: a small workspace and one query.
#include "bench/notes_window/NotesBenchWorkspace.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/DrawnAfterMark.h"

#include "app/notes/model/NotesViewModel.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "app/notes/views/NotesView.h"
#include "HaldenKit/Theme/Theme.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

void settle(int rounds = 50)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool smoke = bench::smoke();
    const int notes = argc > 1 ? std::max(1, std::atoi(argv[1])) : smoke ? 300 : 10000;
    // Titles end in their number: each further digit narrows the matches, so every prefix
    // changes what the list shows.
    const QStringList queries = smoke ? QStringList {QStringLiteral("123")}
                                      : QStringList {QStringLiteral("4321"), QStringLiteral("1234"),
                                          QStringLiteral("5678"), QStringLiteral("8765"),
                                          QStringLiteral("2468")};
    bench::DamageProbe probe;
    if (!probe.ok()) {
        std::printf("notes_search: needs an X server with DAMAGE (scripts/desktop-session run --)\n");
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
            settle(10);
        }
        model.setSearchQuery(QString());
        settle(10);
    }
    std::printf("%d notes, %d prefixes, %d drew nothing\n", notes, int(samples.size()) + missed, missed);
    if (samples.empty())
        return 1;
    bench::printHeadline("search_keystroke_p50", bench::percentile(samples, 0.5), "ms");
    bench::printHeadline("search_keystroke_p99", bench::percentile(samples, 0.99), "ms");
    return 0;
}
