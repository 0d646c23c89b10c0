// notes_window: the notes window seen from outside, beside gnote and zim, each program with a
// home folder of its own on the private desktop.
//   1. Hot key (Ctrl+Alt+H) to the window mapped and its drawing settled, over a workspace of
//      10 000 notes, first and later shows; gnote's DisplaySearch over as many notes alike.
//   2. A note of 1 000 blocks holding 20 MB of images opened (a click on its row) to its first
//      paint (the first damage right of the sidebar) and to its images drawn (the window
//      settled); zim opening the same page (a second `zim NOTEBOOK PAGE`), timed alike.
//   3. Keystroke to repaint in an open note: 200 XTest keys at 10 a second, auto-save on;
//      the same in a gnote note and a zim page.
// TAVRIN_BENCH_SMOKE=1: a small workspace, few keys, tavrin alone. NOTES_BENCH_PEERS=0: the
// full workload, tavrin alone (for profiling).
#include "bench/support/BenchFigures.h"
#include "bench/support/ChildProgram.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/XTestInput.h"

#include "bench/notes_window/GnotePeer.h"
#include "bench/notes_window/NotesBenchWorkspace.h"

#include "app/notes/storage/NoteStore.h"
#include "app/notes/storage/WorkspaceIndex.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

using namespace notes_bench;

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    bool smoke = false;
    int notes = 10000;
    int keys = 200;
    int shows = 5;
    int blocks = 1000;
    int images = 20;
};

// About a megabyte of PNG each: noise does not compress.
QByteArray noisePng(int seed)
{
    QImage image(580, 580, QImage::Format_RGB32);
    QRandomGenerator random(quint32(seed + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString paragraph(int i)
{
    return QStringLiteral("Paragraph %1: the agenda, the actions, who does what by when.").arg(i);
}

// The large note: text paragraphs with an image every blocks / images of them.
void fillLargeNote(const QString &folder, const Options &options)
{
    WorkspaceIndex index(folder);
    const DocumentMeta meta = index.createDocument(QStringLiteral("Large"));
    std::shared_ptr<NoteStore> store = NoteStore::openExisting(meta.filePath);
    QList<Block> blocks;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int every = std::max(1, options.blocks / std::max(1, options.images));
    for (int i = 0; i < options.blocks; ++i) {
        Block block {
            QUuid::createUuid(), BlockType::text, BlockContent::text(paragraph(i)), now, now};
        if (i % every == every / 2 && i / every < options.images) {
            const QUuid blob = QUuid::createUuid();
            store->saveBlob(blob, noisePng(i), QStringLiteral("image/png"),
                QStringLiteral("image-%1.png").arg(i));
            block.type = BlockType::image;
            block.content = BlockContent::image(blob);
        }
        blocks.append(block);
    }
    store->saveWorkingState(QStringLiteral("Large"), blocks);
}

// Where a point of a window is on the screen.
QPoint onScreen(xcb_window_t window, QPoint at)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(connection,
        xcb_translate_coordinates(connection, window, root, int16_t(at.x()), int16_t(at.y())),
        nullptr);
    const QPoint point = reply ? QPoint(reply->dst_x, reply->dst_y) : at;
    free(reply);
    xcb_disconnect(connection);
    return point;
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void pause(int ms)
{
    QThread::msleep(ms);
    QCoreApplication::processEvents();
}

// Trigger to the newly shown window drawn: the last damage before 150 ms of quiet.
std::optional<double> timeShow(bench::DamageProbe &probe, const bench::x11::WindowMatch &match,
    const std::function<Clock::time_point()> &trigger)
{
    probe.watchNewWindow(match);
    const Clock::time_point sent = trigger();
    probe.mark(sent);
    if (!probe.waitForWindow(60000)) {
        say(QStringLiteral("no window mapped within 60 s"));
        return std::nullopt;
    }
    const std::optional<Clock::time_point> settled = probe.waitForSettled(150, 30000);
    if (!settled) {
        say(QStringLiteral("the window never settled"));
        return std::nullopt;
    }
    return msBetween(sent, *settled);
}

// Keys at 10 a second into the focused window of the probe, each timed to its first damage.
std::vector<double> timeKeys(bench::DamageProbe &probe, bench::XTestInput &input, int keys)
{
    std::vector<double> samples;
    const xcb_keysym_t letters[] = {XK_a, XK_s, XK_d, XK_f, XK_j, XK_k, XK_l, XK_space};
    for (int i = 0; i < keys; ++i) {
        probe.mark(input.tap(letters[i % 8]));
        if (const std::optional<double> ms = probe.waitMsFromMark(1000))
            samples.push_back(*ms);
        pause(100);
    }
    return samples;
}

struct Figures
{
    std::vector<double> first;
    std::vector<double> later;
    std::vector<double> keys;
};

struct OpenFigures
{
    double firstPaint = 0;
    double imagesDrawn = 0;
};

// Right of the widest notes sidebar (200 to 320 px): the note's own text, and zim's page beside
// its index. A press that redraws only the clicked row is no first paint of the note.
constexpr bench::DamageArea noteArea {.x = 320};

// The program's output is read all the while: tavrin logs a line per block as it opens and
// saves a note, and a full pipe would stop its GUI thread, which would then look settled.
std::optional<OpenFigures> timeOpen(bench::DamageProbe &probe, bench::ChildProgram &program,
    const std::function<Clock::time_point()> &trigger)
{
    const Clock::time_point sent = trigger();
    probe.mark(sent, noteArea);
    const auto waitFor = [&](int timeoutMs, const std::function<bool()> &done) {
        while (!done() && Clock::now() < sent + std::chrono::milliseconds(timeoutMs))
            program.readFor(5);
        return done();
    };
    if (!waitFor(30000, [&] { return probe.damageAfterMark().has_value(); })) {
        say(QStringLiteral("no damage after the open"));
        return std::nullopt;
    }
    std::optional<Clock::time_point> settled;
    if (!waitFor(60000, [&] { return (settled = probe.settledAfterMark(500)).has_value(); })) {
        say(QStringLiteral("the window never settled after the open"));
        return std::nullopt;
    }
    return OpenFigures {msBetween(sent, *probe.damageAfterMark()), msBetween(sent, *settled)};
}

// Tavrin in a root of its own, onboarding done, its notes folder filled first; true once its
// status item is up.
bool startTavrin(QTemporaryDir &root, bench::ChildProgram &tavrin,
    const std::function<void(const QString &)> &fillNotes)
{
    writeFile(root.filePath(QStringLiteral("config/Zundra/settings.json")),
        R"({"onboardingCompleted":true})");
    fillNotes(root.filePath(QStringLiteral("data/Zundra/Notes")));
    QProcessEnvironment env = homeEnvironment(root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("TAVRIN_ROOT"), root.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (!tavrin.start(QStringLiteral(TAVRIN_EXECUTABLE), {}, env)
        || !tavrin.waitForLine("Status item shown in the tray", 30000)) {
        say(QStringLiteral("tavrin did not start"));
        return false;
    }
    pause(1000);
    return true;
}

// The window up over the large note's workspace, then a click on the note's row.
std::optional<OpenFigures> runTavrinOpen(
    const Options &options, bench::DamageProbe &probe, bench::XTestInput &input)
{
    QTemporaryDir root;
    bench::ChildProgram tavrin;
    if (!startTavrin(root, tavrin, [&](const QString &notes) { fillLargeNote(notes, options); }))
        return std::nullopt;
    if (!timeShow(probe, {.pid = tavrin.pid(), .wmClass = {}}, [&] {
            return input.chord({XK_Control_L, XK_Alt_L, XK_h}).released;
        })) {
        say(QStringLiteral("tavrin: the notes window did not show"));
        return std::nullopt;
    }
    // The one note's row: under the sidebar's "Recent" heading.
    const QPoint row = onScreen(probe.window(), QPoint(100, 104));
    input.moveTo(row.x(), row.y());
    input.sync();
    pause(300);
    const std::optional<OpenFigures> figures
        = timeOpen(probe, tavrin, [&] { return input.click(); });
    tavrin.drain();
    if (!tavrin.waitForLine("saveCurrentDocument: Starting", 5000)) {
        say(QStringLiteral("tavrin: the click did not open the note"));
        return std::nullopt;
    }
    return figures;
}

std::optional<Figures> runTavrin(
    const Options &options, bench::DamageProbe &probe, bench::XTestInput &input)
{
    QTemporaryDir root;
    bench::ChildProgram tavrin;
    if (!startTavrin(root, tavrin,
            [&](const QString &notes) { notes_bench::fillWorkspace(notes, options.notes); }))
        return std::nullopt;
    const auto hotKey = [&] { return input.chord({XK_Control_L, XK_Alt_L, XK_h}).released; };
    Figures figures;
    for (int show = 0; show < options.shows; ++show) {
        const std::optional<double> ms
            = timeShow(probe, {.pid = tavrin.pid(), .wmClass = {}}, hotKey);
        tavrin.drain();
        if (!ms) {
            say(QStringLiteral("tavrin: the notes window did not show"));
            if (show == 0)
                return std::nullopt;
            break;
        }
        (show == 0 ? figures.first : figures.later).push_back(*ms);
        say(QStringLiteral("tavrin show %1: %2 ms").arg(show + 1).arg(*ms, 0, 'f', 1));
        if (show + 1 < options.shows) {
            input.chord({XK_Control_L, XK_w});
            pause(600);
        }
    }
    // A new note, then from its title to the text: Tab past "Actions".
    input.chord({XK_Control_L, XK_n});
    pause(800);
    input.tap(XK_Tab);
    input.tap(XK_Tab);
    pause(500);
    figures.keys = timeKeys(probe, input, options.keys);
    tavrin.drain();
    return figures;
}

std::optional<Figures> runGnote(
    const Options &options, bench::DamageProbe &probe, bench::XTestInput &input)
{
    QTemporaryDir home;
    const QString notes = home.filePath(QStringLiteral("notes"));
    writeGnoteNotes(notes, options.notes);
    const QString typingId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeFile(notes + QStringLiteral("/%1.note").arg(typingId),
        gnoteNote(QStringLiteral("Typing"), QString()));
    bench::ChildProgram gnote;
    if (!startGnote(gnote, home.path(), notes))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    pause(1000);
    Figures figures;
    const auto displaySearch = [&] {
        const Clock::time_point sent = Clock::now();
        bus.asyncCall(gnoteCall(QStringLiteral("DisplaySearch")));
        return sent;
    };
    for (int show = 0; show < options.shows; ++show) {
        // By class: GTK maps the window from gnote's primary instance, which startGnote has
        // found to be the one started here.
        const std::optional<double> ms
            = timeShow(probe, {.pid = 0, .wmClass = "gnote"}, displaySearch);
        gnote.drain();
        if (!ms) {
            say(QStringLiteral("gnote: the search window did not show"));
            if (show == 0)
                return std::nullopt;
            break;
        }
        (show == 0 ? figures.first : figures.later).push_back(*ms);
        say(QStringLiteral("gnote show %1: %2 ms").arg(show + 1).arg(*ms, 0, 'f', 1));
        input.chord({XK_Control_L, XK_w});
        pause(600);
    }
    probe.watchNewWindow({.pid = 0, .wmClass = "gnote"});
    bus.call(
        gnoteCall(QStringLiteral("DisplayNote"), {QStringLiteral("note://gnote/") + typingId}));
    if (probe.waitForWindow(15000) && probe.waitForSettled(300, 15000)) {
        input.chord({XK_Control_L, XK_End});
        pause(300);
        figures.keys = timeKeys(probe, input, options.keys);
    }
    gnote.drain();
    return figures;
}

struct ZimFigures
{
    std::vector<double> keys;
    std::optional<OpenFigures> open;
};

// The large note as a zim page: the same paragraphs, the same images beside it.
void writeLargeZimPage(const QString &notebook, const Options &options)
{
    QByteArray page
        = "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.4\n\n====== Large ======\n\n";
    const int every = std::max(1, options.blocks / std::max(1, options.images));
    for (int i = 0; i < options.blocks; ++i) {
        if (i % every == every / 2 && i / every < options.images) {
            const QString name = QStringLiteral("image-%1.png").arg(i);
            writeFile(notebook + QStringLiteral("/Large/") + name, noisePng(i));
            page += "{{./" + name.toUtf8() + "}}\n\n";
        } else {
            page += paragraph(i).toUtf8() + "\n\n";
        }
    }
    writeFile(notebook + QStringLiteral("/Large.txt"), page);
}

std::optional<ZimFigures> runZim(
    const Options &options, bench::DamageProbe &probe, bench::XTestInput &input)
{
    const QString executable = QStandardPaths::findExecutable(QStringLiteral("zim"));
    if (executable.isEmpty()) {
        say(QStringLiteral("zim is not installed; skipped"));
        return std::nullopt;
    }
    QTemporaryDir home;
    const QString notebook = home.filePath(QStringLiteral("Notebook"));
    writeFile(notebook + QStringLiteral("/notebook.zim"), "[Notebook]\nversion=0.4\nname=Bench\n");
    writeFile(notebook + QStringLiteral("/Typing.txt"),
        "Content-Type: text/x-zim-wiki\nWiki-Format: zim 0.4\n\n====== Typing ======\n\n");
    writeLargeZimPage(notebook, options);
    const QProcessEnvironment env = homeEnvironment(home.path());
    bench::ChildProgram zim;
    probe.watchNewWindow({.pid = 0, .wmClass = "zim"});
    if (!zim.start(executable, {notebook, QStringLiteral("Typing")}, env)
        || !probe.waitForWindow(60000) || !probe.waitForSettled(500, 30000)) {
        say(QStringLiteral("zim: no window"));
        return std::nullopt;
    }
    pause(1000);
    input.chord({XK_Control_L, XK_End});
    pause(300);
    ZimFigures figures;
    figures.keys = timeKeys(probe, input, options.keys);
    zim.drain();
    // A second zim for the same notebook hands the page to the running one and ends.
    QProcess second;
    second.setProcessEnvironment(env);
    figures.open = timeOpen(probe, zim, [&] {
        const Clock::time_point sent = Clock::now();
        second.start(executable, {notebook, QStringLiteral("Large")});
        return sent;
    });
    second.waitForFinished(10000);
    zim.drain();
    return figures;
}

void headline(const std::string &name, const std::vector<double> &samples, double p = 0.5)
{
    if (!samples.empty())
        bench::printHeadline(name, bench::percentile(samples, p), "ms");
}

void ratio(const std::string &name, const std::vector<double> &ours,
    const std::vector<double> &peer, double p)
{
    if (!ours.empty() && !peer.empty() && bench::percentile(peer, p) > 0)
        bench::printHeadline(name, bench::percentile(ours, p) / bench::percentile(peer, p), "x", 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    options.smoke = qEnvironmentVariableIntValue("TAVRIN_BENCH_SMOKE") == 1;
    if (options.smoke) {
        options.notes = 20;
        options.keys = 5;
        options.shows = 2;
        options.blocks = 40;
        options.images = 2;
    }
    // A smoke run with a count times tavrin alone over that many notes.
    if (argc > 1)
        options.notes = std::max(1, std::atoi(argv[1]));
    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok()) {
        say(QStringLiteral("notes_window: needs an X server with DAMAGE and XTest "
                           "(scripts/desktop-session run --)"));
        return options.smoke ? 0 : 1;
    }
    const std::optional<Figures> ours = runTavrin(options, probe, input);
    if (!ours)
        return 1;
    const std::optional<OpenFigures> opened = runTavrinOpen(options, probe, input);
    std::optional<Figures> gnote;
    std::optional<ZimFigures> zim;
    if (!options.smoke && qEnvironmentVariable("NOTES_BENCH_PEERS") != QLatin1String("0")) {
        gnote = runGnote(options, probe, input);
        zim = runZim(options, probe, input);
    }
    say(QStringLiteral("%1 notes, %2 keys").arg(options.notes).arg(options.keys));
    headline("notes_window_open_first", ours->first);
    headline("notes_window_open_second", ours->later);
    if (opened) {
        bench::printHeadline("note_open_first_paint", opened->firstPaint, "ms");
        bench::printHeadline("note_open_images_drawn", opened->imagesDrawn, "ms");
    }
    headline("keystroke_repaint_p50", ours->keys, 0.5);
    headline("keystroke_repaint_p99", ours->keys, 0.99);
    if (gnote) {
        headline("gnote_display_search_first", gnote->first);
        headline("gnote_display_search_second", gnote->later);
        ratio("notes_window_open_first_ratio_to_gnote", ours->first, gnote->first, 0.5);
        ratio("notes_window_open_second_ratio_to_gnote", ours->later, gnote->later, 0.5);
        headline("gnote_keystroke_repaint_p50", gnote->keys, 0.5);
        headline("gnote_keystroke_repaint_p99", gnote->keys, 0.99);
        ratio("keystroke_repaint_p99_ratio_to_gnote", ours->keys, gnote->keys, 0.99);
    }
    if (zim) {
        if (zim->open) {
            bench::printHeadline("zim_note_open_first_paint", zim->open->firstPaint, "ms");
            bench::printHeadline("zim_note_open_images_drawn", zim->open->imagesDrawn, "ms");
            if (opened && zim->open->firstPaint > 0 && zim->open->imagesDrawn > 0) {
                bench::printHeadline("note_open_first_paint_ratio_to_zim",
                    opened->firstPaint / zim->open->firstPaint, "x", 2);
                bench::printHeadline("note_open_images_drawn_ratio_to_zim",
                    opened->imagesDrawn / zim->open->imagesDrawn, "x", 2);
            }
        }
        headline("zim_keystroke_repaint_p50", zim->keys, 0.5);
        headline("zim_keystroke_repaint_p99", zim->keys, 0.99);
        ratio("keystroke_repaint_p99_ratio_to_zim", ours->keys, zim->keys, 0.99);
    }
    return 0;
}
