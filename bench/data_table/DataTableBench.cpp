// What a user of a long data table waits for: 100 000 rows of four columns (a word, an integer,
// a fraction, a date) built and first drawn, a header click until the re-sorted rows are drawn
// (text and integer columns), and wheel steps of three rows until each frame is drawn. The same
// steps run on Qt's QTableView over QStandardItemModel behind a locale-aware, case-insensitive
// QSortFilterProxyModel. Input goes through XTest and a step ends at the window's next X damage.

#include "HaldenKit/Components/DataTable.h"
#include "HaldenKit/Theme/TypographyToken.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/DrawnAfterMark.h"
#include "bench/support/XTestInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

using bench::smoke;

// One record of the table. Both tables under test are filled from the same vector of these, so
// they sort and draw equal data.
struct Row
{
    QString word;
    qint64 count;
    double share;
    QDateTime when;
};

// Builds the test data from a fixed seed, so calls with the same count in one build give the same
// rows, and BM_SortKeys sorts the data that the windowed runs show.
std::vector<Row> makeRows(int count)
{
    // Mixed case and accented first letters make the text sort depend on real collation, not on
    // byte order. Thirty words give 900 possible pairs, so 100 000 rows hold about 111 rows per
    // distinct text and the sort meets many equal keys.
    static const char *const words[] = {"apple", "Banana", "cherry", "Date", "elder", "Fig",
        "grape", "Honeydew", "kiwi", "Lemon", "mango", "Nectarine", "olive", "Peach", "quince",
        "Raspberry", "strawberry", "Tangerine", "ugli", "Vanilla", "walnut", "Yam", "zucchini",
        "Äpfel", "éclair", "Øre", "naïve", "Zebra", "almond", "Basil"};
    QRandomGenerator random(29);
    std::vector<Row> rows;
    rows.reserve(size_t(count));
    // A fixed UTC start keeps the dates independent of the day and the time zone of the run. The
    // random offset stays below 100 000 000 seconds, a little over three years.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC);
    for (int i = 0; i < count; ++i) {
        const QString word = QString::fromUtf8(words[random.bounded(int(std::size(words)))])
            + QLatin1Char(' ') + QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
        // Braces evaluate left to right, so count, share and when draw from the generator in this
        // order. An added or moved draw changes all rows after it, and figures are then no longer
        // comparable with earlier ones.
        rows.push_back({word, qint64(random.bounded(1'000'000)), random.generateDouble() * 1000,
            start.addSecs(random.bounded(100'000'000))});
    }
    return rows;
}

std::vector<HUI::DataTableColumn<Row>> columns()
{
    using HUI::SortValue;
    // The order of the columns matters: run clicks index 0 as the text column and index 1 as the
    // integer column, and the peer's model repeats the same four by position. The sort keys hold
    // typed values apart from the drawn text, so a count of 9 sorts before 10, where their strings
    // would sort the other way round.
    return {
        {.id = QStringLiteral("word"),
            .header = QStringLiteral("Word"),
            .sortable = true,
            .text = [](const Row &r) { return r.word; },
            .sortKey = [](const Row &r) { return SortValue(r.word); }},
        {.id = QStringLiteral("count"),
            .header = QStringLiteral("Count"),
            .alignment = HUI::CellAlignment::trailing,
            .sortable = true,
            .text = [](const Row &r) { return QString::number(r.count); },
            .sortKey = [](const Row &r) { return SortValue(r.count); }},
        {.id = QStringLiteral("share"),
            .header = QStringLiteral("Share"),
            .alignment = HUI::CellAlignment::trailing,
            .sortable = true,
            .text = [](const Row &r) { return QString::number(r.share, 'f', 2); },
            .sortKey = [](const Row &r) { return SortValue(r.share); }},
        {.id = QStringLiteral("when"),
            .header = QStringLiteral("When"),
            .sortable = true,
            .text = [](const Row &r) { return r.when.toString(Qt::ISODate); },
            .sortKey = [](const Row &r) { return SortValue(r.when); }},
    };
}

// One table under test, ours or the peer's, in a top-level window.
struct Subject
{
    QWidget *window = nullptr;
    QWidget *scrolled = nullptr; // where wheel events go
    std::function<QPoint(int column)> headerCentre; // global
    // Called once the rows have been re-sorted, before they are drawn.
    std::function<void(std::function<void()>)> onSorted;
};

using bench::ms;

struct Figures
{
    // Zero means not measured: it stays when no X probe is available or the first drawing is not
    // seen. A sort step without a drawing stores -1 instead.
    double buildMs = 0;
    double textSortMs = 0;
    double integerSortMs = 0;
    double wheelP99Ms = 0;
};

// Time from a header click to the first drawing after the rows were re-sorted.
double sortStep(Subject &subject, bench::DamageProbe &probe, bench::XTestInput &input, int column)
{
    const QPoint at = subject.headerCentre(column);
    input.moveTo(at.x(), at.y());
    input.sync();
    // Hover effects settle before the click.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    bool sorted = false;
    // The mark is set at the moment the rows are re-sorted, so a repaint of the hovered or pressed
    // header before that does not end the step.
    subject.onSorted([&] {
        sorted = true;
        probe.mark();
    });
    const auto clicked = input.click();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The click comes back from the X server as an event to this same thread, so the loop has to
    // process events for the sort to happen at all. The deadline is checked only between two
    // batches of events.
    while (!sorted && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    const auto drawn = bench::drawnAfterMark(probe);
    // The handler holds references to the local flag and the probe. It has to be removed before
    // returning, or the next sort would write to a variable that no longer exists.
    subject.onSorted({});
    // The time runs from the click, not from the mark, so it covers event delivery, the sort and
    // the paint.
    return drawn ? ms(clicked, *drawn) : -1;
}

// Sends one wheel step at a time and waits for its drawing before the next, so each sample is the
// latency of a single step and not the throughput of a queue. The full run scrolls 1000 steps of
// three rows, 3000 of 100 000, and so does not reach the end of the table.
double wheelP99(Subject &subject, bench::DamageProbe &probe, bench::XTestInput &input, int steps)
{
    const QPoint centre = subject.scrolled->mapToGlobal(subject.scrolled->rect().center());
    input.moveTo(centre.x(), centre.y());
    input.sync();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::vector<double> frames;
    for (int i = 0; i < steps; ++i) {
        const auto sent = input.click(5); // one wheel step down: three rows
        // The mark takes the time of sending, the same instant the sample is measured from, not
        // the slightly later time of this call.
        probe.mark(sent);
        // A step without a drawing adds no sample, so the percentile covers drawn steps only.
        if (const auto drawn = bench::drawnAfterMark(probe, 2000)) {
            frames.push_back(ms(sent, *drawn));
        }
    }
    return bench::percentile(frames, 0.99);
}

// Measures one table from construction to wheel scrolling. The two branches differ only in how
// they build the widget and fill in the Subject; the steps after them are shared, so both tables
// get the same input.
Figures run(const std::vector<Row> &rows, bool peer, int wheelSteps)
{
    bench::DamageProbe probe;
    bench::XTestInput input;
    Figures figures;
    if (!probe.ok() || !input.ok()) {
        std::fprintf(stderr, "data_table_bench needs an X server with DAMAGE and XTEST\n");
        return figures;
    }
    // The clock starts before the widget exists, so the build figure includes its construction
    // and, for the peer, filling the item model. Generating the rows is left out, as the caller
    // has done that.
    const auto start = Clock::now();
    Subject subject;
    // These own what the Subject's lambdas reach through raw pointers, so the lambdas are valid
    // only until run returns. Destruction goes in reverse: proxy, source model, then the window.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QSortFilterProxyModel> proxy;
    if (!peer) {
        auto *table = new HUI::DataTable<Row>(rows, columns());
        window.reset(table);
        subject.scrolled = table->viewport();
        subject.headerCentre = [table](int column) {
            QWidget *header = table->headerCell(column);
            return header->mapToGlobal(header->rect().center());
        };
        subject.onSorted = [table](std::function<void()> done) {
            QObject::disconnect(table, &HUI::DataTableView::sortChanged, nullptr, nullptr);
            // An empty function only disconnects, which is how sortStep ends its step.
            if (done) {
                QObject::connect(table, &HUI::DataTableView::sortChanged, table, done);
            }
        };
    } else {
        model = std::make_unique<QStandardItemModel>(int(rows.size()), 4);
        model->setHorizontalHeaderLabels({QStringLiteral("Word"), QStringLiteral("Count"),
            QStringLiteral("Share"), QStringLiteral("When")});
        for (int r = 0; r < int(rows.size()); ++r) {
            const Row &row = rows[size_t(r)];
            model->setItem(r, 0, new QStandardItem(row.word));
            auto *count = new QStandardItem;
            // Setting the number itself as display data keeps it numeric in the variant, so the
            // proxy compares numbers. An item built from a string would put 10 before 9.
            count->setData(row.count, Qt::DisplayRole);
            model->setItem(r, 1, count);
            auto *share = new QStandardItem;
            share->setData(row.share, Qt::DisplayRole);
            model->setItem(r, 2, share);
            auto *when = new QStandardItem;
            when->setData(row.when, Qt::DisplayRole);
            model->setItem(r, 3, when);
        }
        proxy = std::make_unique<QSortFilterProxyModel>();
        proxy->setSortLocaleAware(true);
        proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        // Attached only after the model is filled, so the proxy does not have to follow the
        // insertion of up to 400 000 items.
        proxy->setSourceModel(model.get());
        auto *view = new QTableView;
        view->setModel(proxy.get());
        view->setSortingEnabled(true);
        // Enabling sorting sorts at once by the header's current section. Column -1 returns the
        // proxy to source order, so the first header click has a real sort to do.
        view->sortByColumn(-1, Qt::AscendingOrder);
        view->horizontalHeader()->setStretchLastSection(true);
        window.reset(view);
        subject.scrolled = view->viewport();
        subject.headerCentre = [view](int column) {
            QHeaderView *header = view->horizontalHeader();
            // The middle of the section in viewport coordinates: a section at 100 that is 80 wide
            // gives 140.
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            return header->viewport()->mapToGlobal(QPoint(x, header->height() / 2));
        };
        QSortFilterProxyModel *sorter = proxy.get();
        subject.onSorted = [sorter](std::function<void()> done) {
            QObject::disconnect(sorter, &QSortFilterProxyModel::layoutChanged, nullptr, nullptr);
            if (done) {
                QObject::connect(sorter, &QSortFilterProxyModel::layoutChanged, sorter, done);
            }
        };
    }
    subject.window = window.get();
    window->resize(800, 600);
    window->move(40, 40);
    // Asking for winId creates the native window before it is shown, so the probe is already
    // watching when the first paint arrives.
    probe.watchWindow(xcb_window_t(window->winId()));
    probe.mark(start);
    window->show();
    if (const auto drawn = bench::drawnAfterMark(probe)) {
        figures.buildMs = ms(start, *drawn);
    }
    // The window manager's placement and the first exposures come to rest.
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The order shapes the figures: the integer sort starts from rows in text order, and the wheel
    // steps scroll the table as the integer sort left it.
    figures.textSortMs = sortStep(subject, probe, input, 0);
    figures.integerSortMs = sortStep(subject, probe, input, 1);
    figures.wheelP99Ms = wheelP99(subject, probe, input, wheelSteps);
    return figures;
}

// Times the sort alone, with keys fetched through the column's callback and no window or painting.
// Rows and columns are made outside the loop and are not counted.
void BM_SortKeys(benchmark::State &state)
{
    // The app reads its fonts at launch; a table opened later does not wait for them.
    HUI::registerFonts();
    const std::vector<Row> rows = makeRows(smoke() ? 1000 : 100'000);
    std::vector<HUI::DataTableColumn<Row>> list = columns();
    for (auto _ : state) {
        benchmark::DoNotOptimize(HUI::sortedOrder(
            int(rows.size()), [&](int r) { return list[0].sortKey(rows[size_t(r)]); },
            HUI::SortDirection::ascending));
    }
}
// One iteration is pinned, as the library would otherwise choose the number of repeats itself.
BENCHMARK(BM_SortKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Qt takes its own options out of argc and argv first, and the benchmark library then parses
    // what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const std::vector<Row> rows = makeRows(smoke() ? 1000 : 100'000);
    const int wheelSteps = smoke() ? 20 : 1000;
    // The window of this run is destroyed before the peer's is created, so the two never compete
    // for the screen or the event loop.
    const Figures ours = run(rows, false, wheelSteps);
    // The smoke run in the suite measures ours alone.
    const Figures peer = smoke() ? Figures {} : run(rows, true, wheelSteps);
    // Below 1 means our table is faster: 30 ms against 120 ms gives 0.25. A peer figure of 0 or -1
    // gives 0, which avoids dividing by a missing measurement.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    bench::printHeadline("data_table_build_first_paint", ours.buildMs, "ms");
    bench::printHeadline("data_table_text_sort_to_paint", ours.textSortMs, "ms");
    bench::printHeadline("data_table_integer_sort_to_paint", ours.integerSortMs, "ms");
    bench::printHeadline("data_table_wheel_frame_p99", ours.wheelP99Ms, "ms", 2);
    if (!smoke()) {
        bench::printHeadline("qtableview_build_first_paint", peer.buildMs, "ms");
        bench::printHeadline("qtableview_text_sort_to_paint", peer.textSortMs, "ms");
        bench::printHeadline("qtableview_integer_sort_to_paint", peer.integerSortMs, "ms");
        bench::printHeadline("qtableview_wheel_frame_p99", peer.wheelP99Ms, "ms", 2);
        bench::printHeadline("data_table_build_vs_peer", ratio(ours.buildMs, peer.buildMs), "x", 2);
        bench::printHeadline(
            "data_table_text_sort_vs_peer", ratio(ours.textSortMs, peer.textSortMs), "x", 2);
        bench::printHeadline("data_table_integer_sort_vs_peer",
            ratio(ours.integerSortMs, peer.integerSortMs), "x", 2);
        bench::printHeadline(
            "data_table_wheel_vs_peer", ratio(ours.wheelP99Ms, peer.wheelP99Ms), "x", 2);
    }
    return 0;
}
