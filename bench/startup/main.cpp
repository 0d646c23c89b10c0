// startup [RUNS]: starts tavrin, copyq and flameshot RUNS times each (default 5) on the private
// desktop, every start with a fresh home folder, and measures the time from the start to the
// tray icon (tavrin: its "Status item shown in the tray" line, and for every program the first
// mapped window of its process) and the resident memory 5 s later. Prints medians and ratios.
// TAVRIN_BENCH_SMOKE=1: one short run of tavrin alone.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Finds a viewable window whose _NET_WM_PID is the process's.
class WindowWatcher
{
public:
    WindowWatcher()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            return;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char name[] = "_NET_WM_PID";
        auto *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
        if (reply) {
            pidAtom = reply->atom;
            free(reply);
        }
    }
    ~WindowWatcher()
    {
        if (connection) {
            xcb_disconnect(connection);
        }
    }
    bool ok() const { return connection && !xcb_connection_has_error(connection) && pidAtom; }

    bool hasMappedWindow(qint64 pid) { return search(root, quint32(pid), 0); }

private:
    bool search(xcb_window_t window, quint32 pid, int depth)
    {
        if (depth > 6) {
            return false;
        }
        auto *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) {
            return false;
        }
        const int count = xcb_query_tree_children_length(tree);
        const xcb_window_t *children = xcb_query_tree_children(tree);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            auto *property = xcb_get_property_reply(connection,
                xcb_get_property(connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            if (property && xcb_get_property_value_length(property) == 4
                && *static_cast<quint32 *>(xcb_get_property_value(property)) == pid) {
                auto *attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, children[i]), nullptr);
                found = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                free(attributes);
            }
            free(property);
            if (!found) {
                found = search(children[i], pid, depth + 1);
            }
        }
        free(tree);
        return found;
    }

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;
};

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

struct Sample
{
    std::optional<double> readyLineMs; // tavrin's log line
    std::optional<double> windowMs; // first mapped window of the process
    double rssMiB = 0;
};

struct Program
{
    QString name;
    QString executable;
    QStringList arguments;
};

std::optional<Sample> runOnce(const Program &program, WindowWatcher &watcher, int idleMs)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    env.remove(QStringLiteral("TAVRIN_ROOT"));
    if (program.name == QLatin1String("tavrin")) {
        // Onboarding would open its window half a second in; the benchmark measures the tray.
        QDir().mkpath(home.filePath(QStringLiteral(".config/Zundra")));
        QFile settings(home.filePath(QStringLiteral(".config/Zundra/settings.json")));
        if (settings.open(QIODevice::WriteOnly)) {
            settings.write(R"({"onboardingCompleted":true})");
        }
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program.executable, program.arguments);
    if (!process.waitForStarted(5000)) {
        say(QStringLiteral("%1 did not start").arg(program.name));
        return std::nullopt;
    }
    Sample sample;
    QByteArray output;
    const bool wantsLine = program.name == QLatin1String("tavrin");
    while (clock.elapsed() < 20000 && (!sample.windowMs || (wantsLine && !sample.readyLineMs))) {
        process.waitForReadyRead(1);
        output += process.readAllStandardOutput();
        if (wantsLine && !sample.readyLineMs && output.contains("Status item shown in the tray")) {
            sample.readyLineMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (!sample.windowMs && watcher.hasMappedWindow(process.processId())) {
            sample.windowMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (process.state() != QProcess::Running) {
            break;
        }
    }
    while (clock.elapsed() < (sample.windowMs.value_or(0) + idleMs)) {
        process.waitForReadyRead(50);
        process.readAllStandardOutput();
    }
    sample.rssMiB = double(residentKiB(process.processId())) / 1024.0;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    return sample;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = qEnvironmentVariableIntValue("TAVRIN_BENCH_SMOKE") == 1;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int idleMs = smoke ? 1000 : 5000;
    WindowWatcher watcher;
    if (!watcher.ok()) {
        say(QStringLiteral(
            "startup: needs an X server with a tray (scripts/desktop-session run --)"));
        return smoke ? 0 : 1;
    }
    std::vector<Program> programs {
        {QStringLiteral("tavrin"), QStringLiteral(TAVRIN_EXECUTABLE), {}}};
    if (!smoke) {
        for (const char *peer : {"copyq", "flameshot"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(peer));
            if (path.isEmpty()) {
                say(QStringLiteral("%1 is not installed; skipped").arg(QString::fromLatin1(peer)));
            } else {
                programs.push_back({QString::fromLatin1(peer), path, {}});
            }
        }
    }
    struct Result
    {
        QString name;
        double readyMs = 0;
        double rssMiB = 0;
    };
    std::vector<Result> results;
    for (const Program &program : programs) {
        std::vector<double> ready, rss;
        std::vector<double> windows;
        for (int run = 0; run < runs; ++run) {
            const std::optional<Sample> sample = runOnce(program, watcher, idleMs);
            if (!sample) {
                continue;
            }
            const std::optional<double> time
                = sample->readyLineMs ? sample->readyLineMs : sample->windowMs;
            if (time) {
                ready.push_back(*time);
            }
            if (sample->windowMs) {
                windows.push_back(*sample->windowMs);
            }
            rss.push_back(sample->rssMiB);
            say(QStringLiteral("%1 run %2: ready %3 ms, window %4 ms, rss %5 MiB")
                    .arg(program.name)
                    .arg(run + 1)
                    .arg(time.value_or(-1), 0, 'f', 1)
                    .arg(sample->windowMs.value_or(-1), 0, 'f', 1)
                    .arg(sample->rssMiB, 0, 'f', 1));
            QThread::msleep(300);
        }
        if (program.name == QLatin1String("tavrin") && !windows.empty()) {
            say(QStringLiteral("startup_tavrin_window_ms: %1 ms").arg(median(windows), 0, 'f', 1));
        }
        results.push_back({program.name, median(ready), median(rss)});
    }
    for (const Result &result : results) {
        say(QStringLiteral("startup_%1_ms: %2 ms").arg(result.name).arg(result.readyMs, 0, 'f', 1));
        say(QStringLiteral("idle_rss_%1_mib: %2 MiB")
                .arg(result.name)
                .arg(result.rssMiB, 0, 'f', 1));
    }
    for (size_t i = 1; i < results.size(); ++i) {
        if (results[i].readyMs > 0 && results[i].rssMiB > 0) {
            say(QStringLiteral("startup_ratio_tavrin_to_%1: %2 x")
                    .arg(results[i].name)
                    .arg(results[0].readyMs / results[i].readyMs, 0, 'f', 2));
            say(QStringLiteral("idle_rss_ratio_tavrin_to_%1: %2 x")
                    .arg(results[i].name)
                    .arg(results[0].rssMiB / results[i].rssMiB, 0, 'f', 2));
        }
    }
    return 0;
}
