// omnibar_window: the omnibar seen from outside, beside rofi's application launcher (`rofi -show
// drun`), both over the same generated desktop entries in $XDG_DATA_HOME/applications with no
// system folders, each program with a home folder of its own on the private desktop.
//   1. Show, over 2 000 entries: from just before the bench's own XTest Ctrl+Alt+O to tavrin's
//      panel mapped and first drawn (its first damage); for rofi from just before spawning it to
//      its window's first damage. tavrin is running with its index built. The first show of the
//      process, which builds the window, is reported apart as well.
//   2. Keystroke, over 10 000 entries (a tavrin and a rofi of their own, shown once untimed):
//      every prefix of 20 queries typed through XTest, each key to the last damage before 30 ms
//      of quiet, in both.
// TAVRIN_BENCH_SMOKE=1: a few entries, trials and queries, tavrin alone.
#include "bench/support/BenchFigures.h"
#include "bench/support/ChildProgram.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/RofiDmenu.h"
#include "bench/support/XTestInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    bool smoke = false;
    int entries = 2000;
    int keyEntries = 10000;
    int shows = 30;
    int queries = 20;
};

const char *const words[] = {"audio", "video", "music", "photo", "image", "text", "code", "studio",
    "editor", "player", "viewer", "manager", "monitor", "system", "network", "terminal", "files",
    "disk", "backup", "mail", "chat", "calendar", "contacts", "notes", "tasks", "clock", "weather",
    "maps", "camera", "scanner", "printer", "fonts", "color", "sound", "power", "display",
    "keyboard", "mouse", "archive", "office"};
constexpr int wordCount = int(std::size(words));

const char *const queries[] = {"audio", "video pl", "term", "calendar", "notes ma", "photo ed",
    "disk", "mail", "code st", "weather", "system mo", "files", "camera", "music pl", "backup",
    "chat", "printer", "fonts", "power ma", "office"};

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void pause(int ms)
{
    QThread::msleep(ms);
    QCoreApplication::processEvents();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString capitalised(const char *word)
{
    QString text = QString::fromLatin1(word);
    text[0] = text[0].toUpper();
    return text;
}

// Two words per name, a number once the pairs run out; every program runs /bin/true.
void writeEntries(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        QString name = capitalised(words[i % wordCount]) + u' '
            + capitalised(words[(i / wordCount) % wordCount]);
        if (i >= wordCount * wordCount) {
            name += QStringLiteral(" %1").arg(i / (wordCount * wordCount) + 1);
        }
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=" + name.toUtf8()
            + "\nExec=/bin/true\nIcon=application-x-executable\n";
        writeFile(folder + QStringLiteral("/bench-%1.desktop").arg(i), entry);
    }
}

// A home of its own and the generated entries as the only applications.
QProcessEnvironment environmentIn(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/home/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/share"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/no-system-data"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// Every prefix of each query: the key to the last damage before 30 ms of quiet. The typed
// query is erased again untimed.
struct KeySample
{
    double ms = 0;
    // The query typed so far, this key's character last.
    QString typed;
};

std::vector<KeySample> timeQueries(bench::DamageProbe &probe, bench::XTestInput &input, int count)
{
    std::vector<KeySample> samples;
    for (int q = 0; q < count; ++q) {
        const char *query = queries[q % int(std::size(queries))];
        const std::vector<xcb_keysym_t> keys = bench::typed(query);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Clock::time_point sent = input.tap(keys[k]);
            probe.mark(sent);
            if (const std::optional<Clock::time_point> settled = probe.waitForSettled(30, 2000)) {
                samples.push_back(
                    {bench::ms(sent, *settled), QString::fromLatin1(query).left(int(k) + 1)});
            }
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            input.tap(XK_BackSpace);
        }
        probe.mark();
        probe.waitForSettled(60, 2000);
    }
    return samples;
}

struct Figures
{
    std::vector<double> shows;
    // The first show of a process, which builds the window; for rofi every show is a first one.
    std::optional<double> firstShow;
    std::vector<KeySample> keySamples;
    std::vector<double> keys() const
    {
        std::vector<double> ms;
        for (const KeySample &sample : keySamples) {
            ms.push_back(sample.ms);
        }
        return ms;
    }
};

// tavrin over the entries under root, its index built; null if it never got there.
std::unique_ptr<bench::ChildProgram> startTavrin(const QString &root)
{
    writeFile(root + QStringLiteral("/tavrin/config/Zundra/settings.json"),
        R"({"onboardingCompleted":true})");
    QProcessEnvironment env = environmentIn(root);
    env.insert(QStringLiteral("TAVRIN_ROOT"), root + QStringLiteral("/tavrin"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    auto tavrin = std::make_unique<bench::ChildProgram>();
    if (!tavrin->start(QStringLiteral(TAVRIN_EXECUTABLE), {}, env)
        || !tavrin->waitForLine("Status item shown in the tray", 60000)) {
        say(QStringLiteral("tavrin did not start"));
        return nullptr;
    }
    if (const std::optional<QString> counts
        = tavrin->waitForLine("[ApplicationIndexer] Indexed", 60000)) {
        say(QStringLiteral("tavrin: ") + counts->section(QStringLiteral("] "), 1));
    } else {
        say(QStringLiteral("tavrin never finished its index"));
        return nullptr;
    }
    pause(1000);
    return tavrin;
}

// Ctrl+Alt+O (the default showOmnibar keys) to the panel's first damage; the first show of a
// process is asked again until the hot key's grab answers, as it may come a little after the tray
// under load.
std::optional<double> showTavrin(
    bench::ChildProgram &tavrin, bool first, bench::DamageProbe &probe, bench::XTestInput &input)
{
    Clock::time_point sent;
    bool shown = false;
    for (int attempt = 0; attempt < (first ? 10 : 1) && !shown; ++attempt) {
        probe.watchNewWindow({.pid = tavrin.pid(), .wmClass = {}});
        sent = Clock::now();
        input.chord({XK_Control_L, XK_Alt_L, XK_o});
        probe.mark(sent);
        shown = probe.waitForWindow(first ? 3000 : 10000);
    }
    if (!shown) {
        say(QStringLiteral("tavrin: the omnibar did not show"));
        return std::nullopt;
    }
    std::optional<double> ms;
    if (const std::optional<Clock::time_point> drawn = probe.waitForDamage(5000)) {
        ms = bench::ms(sent, *drawn);
    }
    probe.waitForSettled(100, 3000);
    tavrin.drain();
    return ms.value_or(-1);
}

std::optional<Figures> runTavrin(const Options &options, const QString &showRoot,
    const QString &keyRoot, bench::DamageProbe &probe, bench::XTestInput &input)
{
    Figures figures;
    {
        const std::unique_ptr<bench::ChildProgram> tavrin = startTavrin(showRoot);
        if (!tavrin) {
            return std::nullopt;
        }
        for (int show = 0; show < options.shows; ++show) {
            const std::optional<double> ms = showTavrin(*tavrin, show == 0, probe, input);
            if (!ms) {
                return std::nullopt;
            }
            if (*ms >= 0) {
                figures.shows.push_back(*ms);
                if (show == 0) {
                    figures.firstShow = *ms;
                }
            }
            input.tap(XK_Escape);
            pause(300);
        }
    }
    const std::unique_ptr<bench::ChildProgram> tavrin = startTavrin(keyRoot);
    if (!tavrin || !showTavrin(*tavrin, true, probe, input)) {
        return std::nullopt;
    }
    figures.keySamples = timeQueries(probe, input, options.queries);
    input.tap(XK_Escape);
    tavrin->drain();
    return figures;
}

// rofi's window for the entries under root, spawned and first drawn: the milliseconds from the
// spawn, -1 if it showed but was not seen drawn, nothing if it never showed.
std::optional<double> showRofi(QProcess &rofi, const QString &root, bench::DamageProbe &probe)
{
    rofi.setProcessEnvironment(environmentIn(root));
    probe.watchNewWindow({.wmClass = "rofi"});
    const Clock::time_point sent = Clock::now();
    probe.mark(sent);
    rofi.start(QStringLiteral("rofi"), {QStringLiteral("-show"), QStringLiteral("drun")});
    if (!probe.waitForWindow(10000)) {
        say(QStringLiteral("rofi's window never showed"));
        return std::nullopt;
    }
    std::optional<double> ms;
    if (const std::optional<Clock::time_point> drawn = probe.waitForDamage(5000)) {
        ms = bench::ms(sent, *drawn);
    }
    probe.waitForSettled(100, 3000);
    return ms.value_or(-1);
}

void closeRofi(QProcess &rofi, bench::XTestInput &input)
{
    input.tap(XK_Escape);
    if (!rofi.waitForFinished(5000)) {
        rofi.kill();
        rofi.waitForFinished(3000);
    }
    pause(200);
}

std::optional<Figures> runRofi(const Options &options, const QString &showRoot,
    const QString &keyRoot, bench::DamageProbe &probe, bench::XTestInput &input)
{
    if (QStandardPaths::findExecutable(QStringLiteral("rofi")).isEmpty()) {
        say(QStringLiteral("rofi is not installed"));
        return std::nullopt;
    }
    Figures figures;
    for (int show = 0; show < options.shows; ++show) {
        QProcess rofi;
        const std::optional<double> ms = showRofi(rofi, showRoot, probe);
        if (!ms) {
            return std::nullopt;
        }
        if (*ms >= 0) {
            figures.shows.push_back(*ms);
        }
        closeRofi(rofi, input);
    }
    QProcess rofi;
    if (!showRofi(rofi, keyRoot, probe)) {
        return std::nullopt;
    }
    figures.keySamples = timeQueries(probe, input, options.queries);
    closeRofi(rofi, input);
    return figures;
}

// The p99 rests on the two or three slowest keys: which ones they were tells a first-use cost
// from a per-key one.
void report(const char *name, const Figures &figures)
{
    say(QStringLiteral("%1: %2 shows, median %3 ms, worst %4 ms; %5 keys, median %6 ms")
            .arg(QLatin1String(name))
            .arg(figures.shows.size())
            .arg(bench::median(figures.shows), 0, 'f', 1)
            .arg(bench::percentile(figures.shows, 1.0), 0, 'f', 1)
            .arg(figures.keySamples.size())
            .arg(bench::median(figures.keys()), 0, 'f', 1));
    std::vector<KeySample> slowest = figures.keySamples;
    std::sort(slowest.begin(), slowest.end(),
        [](const KeySample &a, const KeySample &b) { return a.ms > b.ms; });
    QStringList named;
    for (std::size_t i = 0; i < std::min<std::size_t>(5, slowest.size()); ++i) {
        named << QStringLiteral("\"%1\" %2").arg(slowest[i].typed).arg(slowest[i].ms, 0, 'f', 1);
    }
    say(QStringLiteral("%1: slowest keys (text typed so far, ms): %2")
            .arg(QLatin1String(name), named.join(QStringLiteral(", "))));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    options.smoke = bench::smoke();
    if (options.smoke) {
        options.entries = 50;
        options.keyEntries = 60;
        options.shows = 2;
        options.queries = 2;
    }
    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok()) {
        say(QStringLiteral(
            "needs an X server with DAMAGE and XTEST (the private desktop session)"));
        return 1;
    }
    QTemporaryDir root;
    const QString showRoot = root.filePath(QStringLiteral("show"));
    const QString keyRoot = root.filePath(QStringLiteral("keys"));
    writeEntries(showRoot + QStringLiteral("/share/applications"), options.entries);
    writeEntries(keyRoot + QStringLiteral("/share/applications"), options.keyEntries);
    say(QStringLiteral("entries: %1 desktop files to show over, %2 to type over, no system folders")
            .arg(options.entries)
            .arg(options.keyEntries));

    const std::optional<Figures> ours = runTavrin(options, showRoot, keyRoot, probe, input);
    if (!ours || ours->shows.empty() || ours->keySamples.empty()) {
        say(QStringLiteral("tavrin gave no figures"));
        return 1;
    }
    report("tavrin", *ours);
    std::optional<Figures> peer;
    if (!options.smoke) {
        peer = runRofi(options, showRoot, keyRoot, probe, input);
        if (peer && !peer->shows.empty() && !peer->keySamples.empty()) {
            report("rofi", *peer);
        } else {
            peer.reset();
        }
    }

    const double show = bench::median(ours->shows);
    const double keys = bench::percentile(ours->keys(), 0.99);
    bench::printHeadline("omnibar_show", show, "ms");
    if (ours->firstShow) {
        bench::printHeadline("omnibar_first_show", *ours->firstShow, "ms");
    }
    if (peer) {
        bench::printHeadline("rofi_show", bench::median(peer->shows), "ms");
    }
    bench::printHeadline("omnibar_keystroke_p99", keys, "ms");
    if (peer) {
        const double peerKeys = bench::percentile(peer->keys(), 0.99);
        bench::printHeadline("rofi_keystroke_p99", peerKeys, "ms");
        bench::printHeadline("omnibar_show_vs_rofi", show / bench::median(peer->shows), "x", 2);
        bench::printHeadline("omnibar_keystroke_vs_rofi", keys / peerKeys, "x", 2);
    }
    return 0;
}
