// Replays omnibar queries one keystroke at a time over generated application names, and runs
// the same queries through `fzf --filter` on the same names for comparison.
#include "app/omnibar/ApplicationIndexer.h"
#include "app/shortcuts/AIShortcutManager.h"
#include "platform/core/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times searches against an in-process application index and prints medians that can be set beside
// fzf's. main reads the settings and registers one benchmark per corpus size, and the body of each
// builds a corpus from fixed seeds, checks that searching works, then times single keystrokes,
// whole queries and fzf processes in that order. Results go into a global map keyed by size, which
// main prints once the benchmark library has finished. The settings are global too, so they have
// to be final before the benchmarks are registered, because the iteration count is computed from
// them at that point.
extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;

const char *const words[] = {
    "Audio",
    "Video",
    "Music",
    "Photo",
    "Image",
    "Text",
    "Code",
    "Studio",
    "Editor",
    "Player",
    "Viewer",
    "Manager",
    "Monitor",
    "System",
    "Settings",
    "Network",
    "Terminal",
    "Files",
    "Disk",
    "Backup",
    "Mail",
    "Chat",
    "Calendar",
    "Contacts",
    "Notes",
    "Tasks",
    "Clock",
    "Weather",
    "Maps",
    "Camera",
    "Scanner",
    "Printer",
    "Office",
    "Writer",
    "Calc",
    "Impress",
    "Draw",
    "Paint",
    "Sketch",
    "Vector",
    "Font",
    "Color",
    "Screen",
    "Recorder",
    "Capture",
    "Remote",
    "Desktop",
    "Cloud",
    "Sync",
    "Share",
    "Torrent",
    "Download",
    "Browser",
    "Web",
    "Reader",
    "Book",
    "Library",
    "Archive",
    "Package",
    "Software",
    "Update",
    "Driver",
    "Power",
    "Battery",
    "Display",
    "Sound",
    "Keyboard",
    "Mouse",
    "Bluetooth",
    "Wireless",
    "Firewall",
    "Security",
    "Password",
    "Vault",
    "Key",
    "Token",
    "Secret",
    "Shell",
    "Console",
    "Debugger",
    "Profiler",
    "Compiler",
    "Builder",
    "Designer",
    "Creator",
    "Maker",
    "Lab",
    "Workbench",
    "Toolbox",
    "Utility",
    "Helper",
    "Assistant",
    "Game",
    "Chess",
    "Puzzle",
    "Cards",
    "Mines",
    "Sudoku",
    "Racing",
    "Arcade",
    "Emulator",
    "Stream",
    "Radio",
    "Podcast",
    "Tuner",
    "Mixer",
    "Synth",
    "Drum",
    "Piano",
    "Guitar",
    "Tracker",
    "Finance",
    "Budget",
    "Invoice",
    "Ledger",
    "Stock",
    "Crypto",
    "Wallet",
    "Money",
    "Bank",
    "Science",
    "Math",
    "Graph",
    "Plot",
    "Chart",
    "Data",
    "Table",
    "Sheet",
    "Query",
    "Database",
    "Server",
    "Client",
    "Proxy",
    "Tunnel",
    "Bridge",
    "Port",
    "Socket",
    "Packet",
    "Sniffer",
    "Scan",
    "Virtual",
    "Machine",
    "Container",
    "Cluster",
    "Deploy",
    "Git",
    "Diff",
    "Merge",
    "Review",
    "Issue",
    "Board",
    "Kanban",
    "Timer",
    "Focus",
    "Habit",
    "Journal",
    "Diary",
    "Wiki",
    "Outline",
    "Mind",
    "Map",
    "Flow",
    "Canvas",
    "Frame",
    "Layer",
    "Mask",
    "Filter",
    "Effect",
    "Render",
    "Model",
    "Mesh",
    "Sculpt",
    "Animate",
    "Motion",
    "Story",
    "Script",
    "Subtitle",
    "Caption",
    "Translate",
    "Dictionary",
    "Thesaurus",
    "Spell",
    "Grammar",
    "Language",
    "Learn",
    "Quiz",
    "Flash",
    "Star",
    "Planet",
    "Sky",
    "Ocean",
    "River",
    "Forest",
    "Mountain",
    "Desert",
    "Island",
};
// Used only as the first word of a generated name, which makes many names share a prefix, as
// "GNOME Mail" and "GNOME Maps" do.
const char *const vendors[] = {"Google", "GNOME", "KDE", "Libre", "Open", "Mozilla", "Adobe",
    "Microsoft", "JetBrains", "Qt", "Free", "Simple", "Pro", "Ultra"};
// These go into every corpus ahead of the generated names. Firefox has to stay in the list, since
// replayKeystrokes refuses to measure an index that cannot find it.
const char *const knownApps[] = {"Firefox", "Visual Studio Code", "Google Chrome", "Thunderbird",
    "Terminal", "Files", "Settings", "Calculator", "LibreOffice Writer", "LibreOffice Calc", "GIMP",
    "Inkscape", "Blender", "OBS Studio", "VLC Media Player", "Spotify", "Steam", "Discord", "Slack",
    "Zoom", "Signal", "Telegram", "KeePassXC", "Postman", "Docker Desktop", "Android Studio",
    "IntelliJ IDEA", "PyCharm", "Qt Creator", "Kate", "Konsole", "Dolphin", "Nautilus",
    "Text Editor", "Document Viewer", "Shotwell", "Rhythmbox", "System Monitor", "Screenshot",
    "Disks", "Software", "Weather", "Maps", "Clocks", "Contacts", "Calendar", "Evolution",
    "Transmission", "Audacity", "Kdenlive"};
// The loops index this table directly up to Settings::queryCount, so that count must not exceed
// the 50 entries here. Keep the entries ASCII: main counts keystrokes in bytes while the replay
// counts QString characters, and the two agree only for ASCII. A smoke run uses just the first
// five.
const char *const queries[] = {"firefox", "term", "vs code", "chrome", "settings", "calc",
    "fix grammar", "mail", "libre writer", "gimp", "disp", "sound", "blue", "net", "files", "photo",
    "music player", "text editor", "sys mon", "screenshot", "translate", "summarize", "zoom",
    "slack", "spotify", "steam", "discord", "thunderbird", "inkscape", "blender", "obs", "vlc",
    "keepass", "signal", "telegram", "postman", "docker", "android studio", "intellij", "pycharm",
    "qt creator", "kate", "konsole", "dolphin", "nautilus", "weather", "evince", "shotwell",
    "rhythmbox", "xyzzy"};

// The defaults describe the full run, and --smoke replaces all four values. Each count needs to be
// at least 1, because the replay takes a modulo by the number of prefixes and reads the first fzf
// sample without checking for an empty list.
struct Settings
{
    std::vector<int> sizes {2000, 10000};
    int queryCount = 50;
    int replays = 20;
    int fzfRuns = 5;
};

// Returns exactly count distinct names: the known ones first, then random combinations until the
// list is full. The loop ends only if the tables can form that many different names, which the two
// and three word shapes give ample room for at the sizes used here.
std::vector<QString> generateNames(int count)
{
    // The fixed seed makes repeated runs of one build search the same names. It also makes a
    // smaller corpus a prefix of a larger one, so the 2000 names are the first 2000 of the 10000.
    std::mt19937 rng(42);
    // Takes the table by reference so that it stays an array and std::size works. The distribution
    // includes both ends, hence the minus one.
    auto pick = [&rng](const auto &table) {
        return QString::fromUtf8(
            table[std::uniform_int_distribution<size_t>(0, std::size(table) - 1)(rng)]);
    };
    std::vector<QString> names;
    QSet<QString> seen;
    for (const char *known : knownApps) {
        if (int(names.size()) < count) {
            names.push_back(QString::fromUtf8(known));
            seen.insert(names.back());
        }
    }
    while (int(names.size()) < count) {
        // Ten equally likely shapes give about 30% vendor plus word, 40% two words, 20% fused
        // words and 10% three words.
        const int shape = std::uniform_int_distribution<int>(0, 9)(rng);
        QString name;
        if (shape < 3) {
            name = pick(vendors) + QLatin1Char(' ') + pick(words);
        } else if (shape < 7) {
            name = pick(words) + QLatin1Char(' ') + pick(words);
        } else if (shape < 9) {
            // Lowercasing the second half gives one long word with no inner capital, so "Audio"
            // and "Video" become "Audiovideo".
            name = pick(words) + pick(words).toLower();
        } else {
            name = pick(words) + QLatin1Char(' ') + pick(words) + QLatin1Char(' ') + pick(words);
        }
        // A repeated name is dropped and drawn again, because makeCorpus derives the desktop file
        // id from the name and a repeat would produce the same id twice.
        if (!seen.contains(name)) {
            seen.insert(name);
            names.push_back(name);
        }
    }
    return names;
}

QList<TextSnippet> generateSnippets()
{
    QList<TextSnippet> snippets;
    for (const char *name :
        {"Home Address", "Work Address", "Email Signature", "Meeting Link", "Bank Details",
            "Thanks Reply", "Out Of Office", "Phone Number", "Shipping Info", "Bug Report Template",
            "Standup Notes", "Code Review Checklist", "Greeting", "Sign Off", "Calendar Link"}) {
        snippets.append(TextSnippet {
            QUuid::createUuid(), QString::fromUtf8(name), {}, QStringLiteral("…"), true});
    }
    return snippets;
}

// Member order matters here. Members are destroyed in reverse, so the index goes before the
// defaults it was given a raw pointer to, and the temporary directory that holds their paths goes
// last.
struct Corpus
{
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ApplicationIndexer> index;
    std::vector<QString> allNames;
};

// Builds an index filled by hand instead of from the installed applications: the scan callback
// returns nothing and the generated list is passed to publishScan. Settings and metadata paths
// point into the temporary directory, away from the user's own.
std::unique_ptr<Corpus> makeCorpus(int size)
{
    auto corpus = std::make_unique<Corpus>();
    corpus->defaults
        = std::make_unique<UserDefaults>(corpus->dir.path() + QStringLiteral("/s.json"));
    const QList<AIShortcut> shortcuts = AIShortcutManager::defaultShortcuts();
    const QList<TextSnippet> snippets = generateSnippets();
    ApplicationIndexer::Options options;
    options.metadataFolder = corpus->dir.path();
    options.defaults = corpus->defaults.get();
    // The callbacks capture their lists by value because they are stored in the options and can be
    // called after this function's locals are gone.
    options.aiShortcuts = [shortcuts] { return shortcuts; };
    options.enabledSnippets = [snippets] { return snippets; };
    options.scan = [] { return std::vector<XdgApplication>(); };
    options.reindexAtStart = false;
    options.observeStores = false;
    corpus->index = std::make_unique<ApplicationIndexer>(options);

    std::vector<XdgApplication> apps;
    std::mt19937 rng(7);
    for (const QString &name : generateNames(size)) {
        // "GNOME Web" becomes "gnome-web.desktop". The same id is used below to attach metadata,
        // so it must match the one published.
        QString id = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'))
            + QStringLiteral(".desktop");
        // The last field is true for about one application in twenty, drawn from its own generator
        // so that it does not disturb the sequence of names.
        apps.push_back(XdgApplication {id, QStringLiteral("/usr/share/applications/") + id, name,
            {}, {}, std::uniform_int_distribution<int>(0, 19)(rng) == 0});
        corpus->allNames.push_back(name);
    }
    corpus->index->publishScan(apps);
    // Some usage, as a user's table would have.
    for (size_t i = 0; i < apps.size(); i += 37) {
        // Every 37th application gets a value from 2 to 51: index 0 gets 2, index 37 gets 39 and
        // index 74 gets 26. With 2000 names that is 55 applications.
        corpus->index->setAppMetadata(apps[i].desktopFileId, AppMetadata {qint64(2 + i % 50)});
    }
    // Shortcut and snippet names join the list written out for fzf, so that both sides search the
    // same candidates.
    for (const AIShortcut &shortcut : shortcuts) {
        corpus->allNames.push_back(shortcut.name);
    }
    for (const TextSnippet &snippet : snippets) {
        corpus->allNames.push_back(snippet.name);
    }
    return corpus;
}

// Picks the nearest rank without interpolating, and takes its own copy of the values so the
// caller's order survives the sort. With four values and p 0.5, 1.5 plus 0.5 gives index 2, the
// upper of the two middle values. An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index
        = size_t(std::clamp(p * double(values.size() - 1), 0.0, double(values.size() - 1)) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Wall time of one `fzf --filter query` over the file (or empty input), in microseconds.
double runFzf(const QString &query, const QString &inputPath)
{
    // The child reads the list as standard input and its matches are discarded, so no time goes
    // into a terminal or a pipe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray input = QFile::encodeName(inputPath);
    posix_spawn_file_actions_addopen(&actions, 0, input.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Passed as a single argument with no shell in between, so a query with a space such as "vs
    // code" arrives whole. The byte array needs a name because argv points into its data until the
    // spawn returns.
    const QByteArray filter = QByteArray("--filter=") + query.toUtf8();
    char *argv[] = {const_cast<char *>("fzf"), const_cast<char *>(filter.constData()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "fzf", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // A negative time cannot be measured, so -1 tells the caller that fzf could not be started.
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    // Waiting reaps the child and puts its whole life inside the measurement, from process
    // creation through reading the input to exit.
    waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// All values are in microseconds. fzfMatchMedian stays at -1 until every fzf run is done, and main
// takes a negative value to mean there is nothing to compare.
struct Figures
{
    double keystrokeMedian = 0;
    double keystrokeP99 = 0;
    double queryMedian = 0;
    double replayPerQueryMedian = 0;
    double fzfMatchMedian = -1;
    double fzfStartup = 0;
};

std::map<int, Figures> figures;
Settings settings;

// The body of one benchmark. Only the searches inside the state loop count as the library's
// iterations; the whole query and fzf measurements come after it and reach the report through the
// figures map alone.
void replayKeystrokes(benchmark::State &state, int size)
{
    const auto corpus = makeCorpus(size);
    ApplicationIndexer &index = *corpus->index;
    // Timing a search that finds nothing would measure nothing.
    const auto firefox = index.search(QStringLiteral("firefox"));
    // Firefox must come first for its own name, and the single letter "s" must fill exactly ten
    // rows. This has to hold for the 300 names of a smoke run as well. Returning here leaves no
    // entry in the map, so main prints nothing for this size.
    if (firefox.isEmpty() || firefox.first().displayName() != QStringLiteral("Firefox")
        || index.search(QStringLiteral("s")).size() != 10) {
        state.SkipWithError("the index does not find what it should");
        return;
    }
    std::vector<QString> prefixes;
    for (int q = 0; q < settings.queryCount; ++q) {
        const QString query = QString::fromUtf8(queries[q]);
        // "term" contributes "t", "te", "ter" and "term", the texts a user passes through while
        // typing it.
        for (qsizetype k = 1; k <= query.size(); ++k) {
            prefixes.push_back(query.left(k));
        }
    }
    std::vector<double> samples;
    size_t next = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        // The wrap starts the next replay. main asks for the number of prefixes times the replays,
        // so each prefix is searched equally often.
        const QString &prefix = prefixes[next++ % prefixes.size()];
        const auto start = Clock::now();
        auto results = index.search(prefix);
        rows += results.size();
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(results);
        // The benchmark is registered with manual time, so the library relies on this value, in
        // seconds. Storing the sample in microseconds happens outside the measured span.
        state.SetIterationTime(elapsed);
        samples.push_back(elapsed * 1e6);
    }
    Figures &f = figures[size];
    f.keystrokeMedian = percentile(samples, 0.5);
    f.keystrokeP99 = percentile(samples, 0.99);
    state.counters["median_us"] = f.keystrokeMedian;
    state.counters["p99_us"] = f.keystrokeP99;
    // Average number of results per search. The lower bound of 1 avoids dividing by zero.
    state.counters["rows"] = double(rows) / double(std::max<size_t>(1, samples.size()));

    // Whole queries, for the comparison with fzf: one search of the full text, and the sum of
    // its keystrokes' searches.
    std::vector<double> whole;
    std::vector<double> replay;
    for (int r = 0; r < settings.replays; ++r) {
        for (int q = 0; q < settings.queryCount; ++q) {
            const QString query = QString::fromUtf8(queries[q]);
            double sum = 0;
            for (qsizetype k = 1; k <= query.size(); ++k) {
                const auto start = Clock::now();
                // The temporary result is destroyed before the clock is read again, so freeing it
                // counts here, whereas the loop above stops the clock while its results are still
                // alive.
                benchmark::DoNotOptimize(index.search(query.left(k)));
                const double us
                    = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
                sum += us;
                // The last prefix is the full query, so this one timing goes into both lists. A
                // full run collects 50 times 20, or 1000, samples in each.
                if (k == query.size()) {
                    whole.push_back(us);
                }
            }
            replay.push_back(sum);
        }
    }
    f.queryMedian = percentile(whole, 0.5);
    f.replayPerQueryMedian = percentile(replay, 0.5);

    const QString namesPath = corpus->dir.path() + QStringLiteral("/names.txt");
    const QString emptyPath = corpus->dir.path() + QStringLiteral("/empty.txt");
    {
        // The inner scope closes both files, which flushes them, before any fzf process reads
        // them. The empty file must exist because the child opens it read-only without creating
        // it.
        QFile names(namesPath);
        names.open(QIODevice::WriteOnly);
        for (const QString &name : corpus->allNames) {
            names.write(name.toUtf8() + '\n');
        }
        QFile empty(emptyPath);
        empty.open(QIODevice::WriteOnly);
    }
    std::vector<double> matching;
    std::vector<double> startups;
    for (int q = 0; q < settings.queryCount; ++q) {
        const QString query = QString::fromUtf8(queries[q]);
        std::vector<double> full;
        std::vector<double> empty;
        // Runs over the list and over empty input alternate, so a change in machine load affects
        // both sides alike.
        for (int r = 0; r < settings.fzfRuns; ++r) {
            full.push_back(runFzf(query, namesPath));
            empty.push_back(runFzf(query, emptyPath));
        }
        // Without fzf the first run already fails, and returning leaves the -1 in place that main
        // reports as unavailable.
        if (full.front() < 0) {
            return;
        }
        const double startup = percentile(empty, 0.5);
        startups.push_back(startup);
        // If the list takes 5200 us and empty input 5000 us, 200 us count as matching, which still
        // includes reading the list. Noise can make the difference negative, hence the floor at
        // zero.
        matching.push_back(std::max(0.0, percentile(full, 0.5) - startup));
    }
    f.fzfMatchMedian = percentile(matching, 0.5);
    f.fzfStartup = percentile(startups, 0.5);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // The flag belongs to this program, so it is held back from the arguments given to the
        // benchmark library. The inner {300} makes a list with the single size 300.
        if (QByteArray(argv[i]) == "--smoke") {
            settings = Settings {{300}, 5, 1, 1};
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    for (const int size : settings.sizes) {
        int keystrokes = 0;
        for (int q = 0; q < settings.queryCount; ++q) {
            keystrokes += int(std::strlen(queries[q]));
        }
        // The fixed iteration count keeps the library from calling the function repeatedly to find
        // one, which would rebuild the corpus and rerun fzf each time. A smoke run has 32
        // keystrokes and one replay, so 32 iterations. The lambda copies size because it runs
        // after this loop has ended.
        benchmark::RegisterBenchmark(("OmnibarSearch/keystroke/" + std::to_string(size)).c_str(),
            [size](benchmark::State &state) { replayKeystrokes(state, size); })
            ->UseManualTime()
            ->Iterations(keystrokes * settings.replays)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The map is ordered by key, so the sizes print in ascending order. Sizes that were filtered
    // out or failed the check have no entry.
    for (const auto &[size, f] : figures) {
        std::printf("omnibar_keystroke_median_%d: %.1f us\n", size, f.keystrokeMedian);
        std::printf("omnibar_keystroke_p99_%d: %.1f us\n", size, f.keystrokeP99);
        std::printf("omnibar_query_median_%d: %.1f us\n", size, f.queryMedian);
        std::printf("omnibar_replay_per_query_median_%d: %.1f us\n", size, f.replayPerQueryMedian);
        if (f.fzfMatchMedian >= 0) {
            std::printf("fzf_startup_median_%d: %.1f us\n", size, f.fzfStartup);
            std::printf("fzf_match_per_query_median_%d: %.1f us\n", size, f.fzfMatchMedian);
            // Divides fzf's time without startup by the time of one full query search, so 200 us
            // against 50 us prints 4.0 x. A zero median prints 0.0 instead of dividing.
            std::printf("speedup_vs_fzf_per_query_%d: %.1f x\n", size,
                f.queryMedian > 0 ? f.fzfMatchMedian / f.queryMedian : 0.0);
        } else {
            std::printf("fzf_match_per_query_median_%d: unavailable\n", size);
        }
    }
    return 0;
}
