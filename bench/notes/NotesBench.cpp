// Notes storage benchmark: title search on a large workspace index (ours and the sqlite3
// command-line tool on the same file), open and save of a large note, and a SIGKILL loop.
#include "CrashHarness.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "bench/support/BenchFigures.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace {
// Sizes of a full run, which parse can override one by one. The kill count is also the number the
// crash loop must reach for the program to succeed.
struct Options
{
    // The total number of notes, including those counted in files. By default 200 go through
    // createDocument and the other 99,800 are inserted straight into the database.
    int rows = 100'000;
    int files = 200;
    int blocks = 1000;
    // Each megabyte becomes a separate blob, so 20 means twenty attachments of 1 MiB, not one of
    // 20.
    int attachmentMb = 20;
    int kills = 200;
};

// A plain list of measured values with its percentiles. The values are usually milliseconds, but
// resultCounts stores numbers of search results in the same type.
struct Samples
{
    std::vector<double> ms;
    double percentile(double p) const { return bench::percentile(ms, p); }
    double median() const { return percentile(0.5); }
    double p99() const { return percentile(0.99); }
};

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The order matters: titles and queries both favour the front of the list, so the twenty real
// words become the commonest and the random ones fill the tail up to 3000.
QStringList vocabulary(QRandomGenerator &random)
{
    QStringList words = {"meeting", "notes", "planning", "project", "review", "budget", "draft",
        "ideas", "weekly", "retro", "design", "launch", "roadmap", "summary", "journal", "travel",
        "recipe", "reading", "research", "interview"};
    while (words.size() < 3000) {
        QString word;
        // bounded(7) yields 0 to 6, so the made-up words have 4 to 10 letters.
        const int length = 4 + int(random.bounded(7));
        for (int i = 0; i < length; ++i) {
            word.append(QChar(u'a' + random.bounded(26)));
        }
        words.append(word);
    }
    return words;
}

// Joins two to five words, which may repeat within one title.
QString titleFrom(const QStringList &words, QRandomGenerator &random)
{
    QStringList parts;
    const int count = 2 + int(random.bounded(4));
    for (int i = 0; i < count; ++i) {
        // Skewed towards the first words, as real titles repeat a few words a lot.
        const double u = random.generateDouble();
        // With 3000 words, u = 0.5 gives 0.125 × 3000 = 375, so half of all picks fall among the
        // first 375 words. u stays below 1, which keeps the index inside the list.
        parts.append(words[int(u * u * u * words.size())]);
    }
    return parts.join(' ');
}

// The workspace shared by every search benchmark.
struct Workspace
{
    // Declared before the index so that it is destroyed after it: the index goes first, then its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<WorkspaceIndex> index;
    QStringList words;
    // Keyed by prefix length, like the two sample maps below, so results can be matched up by
    // length.
    std::map<int, QStringList> queries;
    std::map<int, Samples> ours;
    std::map<int, Samples> resultCounts;
    double firstSearchMs = 0;
};
// Benchmark functions receive only their State, so they reach the shared data through this
// pointer. It points to a local of main, which must set it before the benchmarks run.
Workspace *workspace = nullptr;

// Creates some notes through the index and the rest by direct inserts, then reopens the index to
// time a cold first search, and finally draws the queries that the benchmarks and the sqlite3 tool
// share.
void buildWorkspace(const Options &options)
{
    // The fixed seed gives the same words and titles on every run with the same options, so
    // figures can be compared. Only the ids differ.
    QRandomGenerator random(2024);
    workspace->words = vocabulary(random);
    workspace->index = std::make_unique<WorkspaceIndex>(workspace->dir.filePath("Notes"));
    WorkspaceIndex &index = *workspace->index;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < options.files; ++i) {
        index.createDocument(titleFrom(workspace->words, random));
    }
    SQLiteDatabase db(index.databasePath());
    const QDateTime base(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc());
    // One transaction for all rows. Outside it SQLite would commit every insert on its own, which
    // would make building 100,000 rows very slow.
    db.transaction([&] {
        // Starts where createDocument left off, so the total comes to options.rows.
        for (int i = options.files; i < options.rows; ++i) {
            const QUuid id = QUuid::createUuid();
            const QString title = titleFrom(workspace->words, random);
            // Spreads creation times over 90,000,000 s, about 1,041 days from the base date, so
            // that sorting by created_at has real work to do.
            const QDateTime created = base.addSecs(qint64(random.bounded(90'000'000)));
            db.run("INSERT INTO documents (id, title, pinned, created_at, updated_at, file_path) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                {id, title, random.bounded(50) == 0 ? 1 : 0, created, created,
                    index.filePathFor(id)});
            // The title search joins this table to documents by doc_id, so each note needs a row
            // in both, with the id in the text form that formatUUID gives.
            db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, ?)",
                {NotesText::formatUUID(id), title});
        }
    });
    std::printf("workspace of %d notes (%d note files) built in %.0f ms\n", options.rows,
        options.files, msSince(start));

    // A new session: the index opens on the full file and is searched at once, while the rows
    // that later searches use are still loading.
    workspace->index.reset();
    const auto opened = std::chrono::steady_clock::now();
    workspace->index = std::make_unique<WorkspaceIndex>(workspace->dir.filePath("Notes"));
    const double openMs = msSince(opened);
    const auto first = std::chrono::steady_clock::now();
    workspace->index->searchDocuments(QStringLiteral("warm"));
    workspace->firstSearchMs = msSince(first);
    // This clock starts after the first search, so that search's time is added back when printing:
    // 30 ms of search and 200 ms of waiting show as 230 ms.
    const auto loading = std::chrono::steady_clock::now();
    workspace->index->finishLoadingSearchCache();
    std::printf("index opened in %.1f ms; search rows loaded %.0f ms after the first search\n",
        openMs, msSince(loading) + workspace->firstSearchMs);

    // Per-keystroke prefixes of words that titles use.
    for (int length : {1, 2, 3, 5}) {
        QStringList &list = workspace->queries[length];
        // Seeding by length keeps each set of 40 queries the same from run to run and independent
        // of the other lengths.
        QRandomGenerator pick {quint32(length)};
        while (list.size() < 40) {
            const double u = pick.generateDouble();
            // Only the first 300 words are used, weighted to the front: u = 0.5 picks word 75.
            const QString word = workspace->words[int(u * u * 300)];
            // A word that is too short is drawn again. Every word has at least four letters, so
            // this can happen only for length 5. Repeated prefixes are kept.
            if (word.size() >= length) {
                list.append(word.left(length));
            }
        }
    }
}

// Times each search itself, since the median and p99 need single values rather than the library's
// average. The library may call this function several times while it settles on an iteration
// count, and the samples of all those calls are kept.
void BM_TitleSearch(benchmark::State &state)
{
    const int length = int(state.range(0));
    const QStringList &queries = workspace->queries[length];
    Samples &samples = workspace->ours[length];
    size_t next = 0;
    qint64 found = 0;
    for (auto _ : state) {
        // Walks the 40 queries in turn, so the 41st search uses the first one again.
        const QString &query = queries[int(next++ % size_t(queries.size()))];
        const auto start = std::chrono::steady_clock::now();
        const QList<DocumentMeta> results = workspace->index->searchDocuments(query);
        samples.ms.push_back(msSince(start));
        // Recorded after the search's time has been taken, so this bookkeeping stays out of our
        // samples.
        workspace->resultCounts[length].ms.push_back(double(results.size()));
        found += results.size();
        benchmark::DoNotOptimize(results.size());
    }
    // The average number of results per search in this call.
    state.counters["results"] = benchmark::Counter(double(found) / double(state.iterations()));
}
// These lengths must be among those buildWorkspace fills. Another one would find an empty query
// list, and the modulo by its size would divide by zero.
BENCHMARK(BM_TitleSearch)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// The same statement in the sqlite3 tool, timed inside it: real (1 ms steps) and CPU time.
struct CliFigures
{
    Samples real;
    Samples cpu;
    // Stays false when the tool can't be started or prints no timing lines, and the ratios are
    // then left out.
    bool ran = false;
};

// Puts all searches into one script for a single sqlite3 process, so its start-up is in none of
// the timings, then picks the figures out of the tool's output.
CliFigures cliSearch(const QString &databasePath, const QStringList &queries, int repetitions)
{
    // Result rows are discarded, leaving the timer's lines to be read from standard output.
    QString script = QStringLiteral(".timer on\n.output /dev/null\n");
    for (int r = 0; r < repetitions; ++r) {
        for (const QString &query : queries) {
            // The index's own function builds the match expression, so both sides search for the
            // same thing.
            QString literal = WorkspaceIndex::matchExpression(query);
            literal.replace('\'', "''");
            script += ".param set :q '" + literal + "'\n";
            script += "SELECT documents.id AS id, documents.title AS title, documents.pinned AS "
                      "pinned, documents.created_at AS created_at, documents.updated_at AS "
                      "updated_at, documents.file_path AS file_path FROM documents JOIN "
                      "documents_fts ON documents.id = documents_fts.doc_id WHERE documents_fts "
                      "MATCH :q ORDER BY documents.pinned DESC, documents.created_at DESC;\n";
        }
    }
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"), {databasePath});
    CliFigures figures;
    if (!cli.waitForStarted(5000)) {
        return figures;
    }
    cli.write(script.toUtf8());
    cli.closeWriteChannel();
    cli.waitForFinished(600'000);
    static const QRegularExpression line(
        QStringLiteral("Run Time: real ([0-9.]+) user ([0-9.]+) sys ([0-9.]+)"));
    auto matches = line.globalMatch(QString::fromUtf8(cli.readAllStandardOutput()));
    while (matches.hasNext()) {
        const auto m = matches.next();
        // The tool reports seconds: "real 0.012 user 0.010 sys 0.001" becomes 12 ms real and 11 ms
        // CPU.
        figures.real.ms.push_back(m.captured(1).toDouble() * 1000.0);
        figures.cpu.ms.push_back((m.captured(2).toDouble() + m.captured(3).toDouble()) * 1000.0);
    }
    figures.ran = !figures.real.ms.empty();
    return figures;
}

struct NoteFigures
{
    Samples open;
    // Counted from the same start as open, so it includes that time and is not the cost of the
    // attachments alone.
    Samples openWithAttachments;
    Samples save;
    Samples checkpoint;
};

// Builds one note with its attachments, then opens, reads, edits and saves it 15 times. It adds a
// document to the shared index, so it has to run after the searches.
NoteFigures largeNote(const Options &options)
{
    WorkspaceIndex &index = *workspace->index;
    const DocumentMeta meta = index.createDocument("Large note");
    const QDateTime at(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    QList<Block> blocks;
    QList<QUuid> blobs;
    {
        // This store lives only inside the block, so the timed rounds below begin with an
        // openDocument call of their own.
        auto store = index.openDocument(meta.id);
        // At least one attachment is made, even with --attachment-mb 0.
        const int attachments = std::max(1, options.attachmentMb);
        const QByteArray megabyte(1 << 20, 'j');
        for (int i = 0; i < attachments; ++i) {
            const QUuid blobId = QUuid::createUuid();
            store->saveBlob(blobId, megabyte, "image/jpeg", QStringLiteral("photo%1.jpg").arg(i));
            blobs.append(blobId);
        }
        for (int i = 0; i < options.blocks; ++i) {
            // Every 50th block shows an image while blobs last. With 1000 blocks and 20 blobs the
            // images sit at 0, 50 and so on to 950. With 100 blocks only two are shown, but the
            // rounds still load all 20 blobs.
            if (i % 50 == 0 && i / 50 < blobs.size()) {
                blocks.append(Block {QUuid::createUuid(), BlockType::image,
                    BlockContent::image(blobs[i / 50], QStringLiteral("caption")), at, at});
            } else {
                blocks.append(Block {QUuid::createUuid(), BlockType::text,
                    BlockContent::text(QStringLiteral("Paragraph %1 of the note, with a sentence "
                                                      "or two of ordinary text in it.")
                                           .arg(i)),
                    at, at});
            }
        }
        store->saveWorkingState("Large note", blocks);
    }
    NoteFigures figures;
    for (int r = 0; r < 15; ++r) {
        auto start = std::chrono::steady_clock::now();
        auto store = index.openDocument(meta.id);
        const DocumentState state = store->loadDocument();
        // Taken before the blobs are read, while the same clock runs on for openWithAttachments.
        figures.open.ms.push_back(msSince(start));
        for (const QUuid &blobId : blobs) {
            benchmark::DoNotOptimize(store->loadBlob(blobId));
        }
        figures.openWithAttachments.ms.push_back(msSince(start));
        // A mismatch is reported in the output and the rounds carry on.
        if (state.blocks.size() != blocks.size()) {
            std::printf("large note lost blocks: %lld of %lld\n", qint64(state.blocks.size()),
                qint64(blocks.size()));
        }
        // Each round changes one block, so every save has something new to write. The modulo keeps
        // the index valid for notes of fewer than 15 blocks. Block 0 is an image, so the first
        // round turns it into text.
        blocks[r % blocks.size()].content = BlockContent::text(QStringLiteral("edited %1").arg(r));
        start = std::chrono::steady_clock::now();
        store->saveWorkingState("Large note", blocks);
        figures.save.ms.push_back(msSince(start));
        // Checkpoints are made in the first five rounds only, so their median rests on 5 samples
        // against 15 for the saves.
        if (r < 5) {
            start = std::chrono::steady_clock::now();
            store->createCheckpoint("Large note", blocks);
            figures.checkpoint.ms.push_back(msSince(start));
        }
    }
    return figures;
}

// Takes out this program's own flags and moves the remaining arguments to the front for the
// benchmark library. "--rows 500 --benchmark_filter=x" leaves argc at 2 with the filter in
// argv[1].
Options parse(int &argc, char **argv)
{
    Options options;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps i past the value it reads. A flag that comes last without a value keeps its
        // default.
        const auto value = [&](int &field) {
            if (i + 1 < argc) {
                field = std::atoi(argv[++i]);
            }
        };
        if (arg == "--rows") {
            value(options.rows);
        } else if (arg == "--files") {
            value(options.files);
        } else if (arg == "--blocks") {
            value(options.blocks);
        } else if (arg == "--attachment-mb") {
            value(options.attachmentMb);
        } else if (arg == "--kills") {
            value(options.kills);
        } else {
            // out never passes i, so this overwrites only arguments that have already been read.
            argv[out++] = argv[i];
        }
    }
    argc = out;
    // Keeps files a part of rows: with --rows 50 and the default 200 files, 50 notes are created
    // and none inserted directly.
    options.files = std::min(options.files, options.rows);
    // largeNote takes a remainder by the number of blocks, so it can't be zero.
    options.blocks = std::max(options.blocks, 1);
    return options;
}

void line(const std::string &name, double value, const char *unit)
{
    bench::printHeadline(name, value, unit, 3);
}
} // namespace

int main(int argc, char **argv)
{
    // The crash loop starts this same executable again with this flag. The check comes before
    // everything else so that a child never builds the workspace or runs benchmarks.
    if (argc == 4 && std::string(argv[1]) == "--crash-child") {
        QCoreApplication app(argc, argv);
        return CrashHarness::childMain(
            QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toUInt());
    }
    // Must come before benchmark::Initialize, which then sees only the arguments left over.
    const Options options = parse(argc, argv);
    QCoreApplication app(argc, argv);
    // Line buffering lets progress show during a long run even when the output goes to a pipe or
    // file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Workspace shared;
    workspace = &shared;
    // Has to finish before the benchmarks start, since they use its index and queries.
    buildWorkspace(options);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::map<int, CliFigures> cli;
    for (const auto &[length, queries] : workspace->queries) {
        // Each of the 40 queries runs five times, giving 200 searches per length.
        cli[length] = cliSearch(workspace->index->databasePath(), queries, 5);
    }

    const NoteFigures note = largeNote(options);

    QTemporaryDir crashDir;
    const auto crashStart = std::chrono::steady_clock::now();
    const CrashHarness::Report crash = CrashHarness::run(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--crash-child")}, crashDir.filePath("Notes"), options.kills, 42);
    const double crashSeconds = msSince(crashStart) / 1000.0;
    for (const QString &problem : crash.problems) {
        std::printf("crash loop: %s\n", problem.toUtf8().constData());
    }

    std::printf("\n== notes storage (%d index rows, note of %d blocks and %d MB)\n", options.rows,
        options.blocks, options.attachmentMb);
    // Holds only the lengths whose benchmark ran, so a benchmark filter shortens this report,
    // although the sqlite3 tool has searched for every length.
    for (const auto &[length, samples] : workspace->ours) {
        const CliFigures &raw = cli[length];
        std::printf("search %d char: ours median %.3f ms p99 %.3f ms (%zu runs); sqlite3 cpu "
                    "median %.3f ms p99 %.3f ms, real median %.0f ms p99 %.0f ms (%zu runs)\n",
            length, samples.median(), samples.p99(), samples.ms.size(), raw.cpu.median(),
            raw.cpu.p99(), raw.real.median(), raw.real.p99(), raw.cpu.ms.size());
    }
    std::printf("first search after the index opens: %.1f ms\n", workspace->firstSearchMs);
    for (const auto &[length, counts] : workspace->resultCounts) {
        std::printf("search %d char: results per query median %.0f, p99 %.0f\n", length,
            counts.median(), counts.p99());
    }
    std::printf("crash loop: %d kills in %.1f s (%d inside a transaction), %d saves "
                "acknowledged, %d note checks\n",
        crash.kills, crashSeconds, crash.killsMidTransaction, crash.savesAcknowledged,
        crash.notesChecked);
    std::printf("\n");
    for (const auto &[length, samples] : workspace->ours) {
        const CliFigures &raw = cli[length];
        const std::string prefix = "search_" + std::to_string(length) + "char";
        line(prefix + "_median", samples.median(), "ms");
        line(prefix + "_p99", samples.p99(), "ms");
        line(prefix + "_sqlite3_median", raw.cpu.median(), "ms");
        line(prefix + "_sqlite3_p99", raw.cpu.p99(), "ms");
        // Skips the ratios when the tool gave no figures or its CPU time rounds to zero, which
        // would divide by zero. Ours is elapsed time against the tool's CPU time, and 0.5 means
        // ours took half as long.
        if (raw.ran && raw.cpu.median() > 0 && raw.cpu.p99() > 0) {
            line(prefix + "_ratio_median", samples.median() / raw.cpu.median(), "x");
            line(prefix + "_ratio_p99", samples.p99() / raw.cpu.p99(), "x");
        }
    }
    line("search_first_after_start", workspace->firstSearchMs, "ms");
    line("note_open_median", note.open.median(), "ms");
    line("note_open_p99", note.open.p99(), "ms");
    line("note_open_with_attachments_median", note.openWithAttachments.median(), "ms");
    line("note_save_median", note.save.median(), "ms");
    line("note_checkpoint_median", note.checkpoint.median(), "ms");
    std::printf("crash_kills: %d count\n", crash.kills);
    std::printf("crash_kills_inside_transaction: %d count\n", crash.killsMidTransaction);
    std::printf("crash_corrupt: %d count\n", crash.corrupt);
    std::printf("crash_lost: %d count\n", crash.lost);
    // Only the crash loop decides the exit code: one corrupt or lost note fails the run, and so
    // does stopping at 199 of 200 kills. Slow timings never do.
    const bool failed = crash.corrupt > 0 || crash.lost > 0 || crash.kills < options.kills;
    return failed ? 1 : 0;
}
