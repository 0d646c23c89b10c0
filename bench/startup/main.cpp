// startup [RUNS]: starts tavrin, copyq and flameshot RUNS times each (default 5) on the private
// desktop, every start with a fresh home folder, and measures the time from the start to the
// tray icon (tavrin: its "Status item shown in the tray" line, and for every program the first
// mapped window of its process) and the resident memory 5 s later. Prints medians and ratios.
// TAVRIN_BENCH_SMOKE=1: one short run of tavrin alone.
#include "bench/support/BenchFigures.h"
#include "bench/support/X11Windows.h"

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

// Flushed line by line so progress shows during the runs even when standard output is a pipe, and
// stays in order with the headline figures.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Finds a viewable window whose _NET_WM_PID is the process's.
class WindowWatcher
{
public:
    WindowWatcher()
    {
        connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even on failure, so the error check has to come before the
        // setup data is read; on failure root stays XCB_WINDOW_NONE and ok() is false.
        if (!xcb_connection_has_error(connection)) {
            root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        }
    }
    ~WindowWatcher() { xcb_disconnect(connection); }
    bool ok() const { return !xcb_connection_has_error(connection); }

    bool hasMappedWindow(qint64 pid)
    {
        return bench::x11::findWindow(connection, root, {quint32(pid), {}}, true)
            != XCB_WINDOW_NONE;
    }

private:
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

// Returns -1 when the process is gone or its status has no VmRSS line, as for a zombie.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // "VmRSS:   51200 kB" loses its six-character label, is trimmed to "51200 kB", and the
            // part before the space gives 51200.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// Both times count from just before the process start; one that was not seen before the loop in
// runOnce ended stays empty.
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

// Returns nothing only when the process fails to start. A program that exits early or shows no
// window still yields a Sample, with the missing times left empty.
std::optional<Sample> runOnce(const Program &program, WindowWatcher &watcher, int idleMs)
{
    // Declared before the process, so the folder outlives it and is deleted only after the program
    // has been stopped.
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
    // Started before the launch, so creating the process and loading its executable count towards
    // the result.
    clock.start();
    process.start(program.executable, program.arguments);
    if (!process.waitForStarted(5000)) {
        say(QStringLiteral("%1 did not start").arg(program.name));
        return std::nullopt;
    }
    Sample sample;
    QByteArray output;
    const bool wantsLine = program.name == QLatin1String("tavrin");
    // Tavrin is watched until both its line and its window have been seen, the others only until
    // their window; 20 s bounds a program that never shows one. No event loop runs here, so the 1
    // ms wait both lets QProcess take in output and paces the window checks.
    while (clock.elapsed() < 20000 && (!sample.windowMs || (wantsLine && !sample.readyLineMs))) {
        process.waitForReadyRead(1);
        output += process.readAllStandardOutput();
        // The search covers all output so far, so a line split across two reads is still found.
        if (wantsLine && !sample.readyLineMs && output.contains("Status item shown in the tray")) {
            sample.readyLineMs = double(clock.nsecsElapsed()) / 1e6;
        }
        if (!sample.windowMs && watcher.hasMappedWindow(process.processId())) {
            sample.windowMs = double(clock.nsecsElapsed()) / 1e6;
        }
        // Tested after the output and window checks, so what a program printed just before exiting
        // still counts.
        if (process.state() != QProcess::Running) {
            break;
        }
    }
    // The idle time counts from the window: one seen at 400 ms with 5000 ms idle gives a reading
    // at 5400 ms. Output is read and dropped meanwhile, so a program that logs much does not stall
    // on a full pipe.
    while (clock.elapsed() < (sample.windowMs.value_or(0) + idleMs)) {
        process.waitForReadyRead(50);
        process.readAllStandardOutput();
    }
    // Has to be read before the terminate below, while the process still exists. 51200 KiB becomes
    // 50 MiB.
    sample.rssMiB = double(residentKiB(process.processId())) / 1024.0;
    process.terminate();
    // Waiting for the exit keeps this program from overlapping the next start and disturbing its
    // figures.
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
    // atoi gives 0 for text that is not a number, and the lower bound turns that, zero and
    // negative counts into one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int idleMs = smoke ? 1000 : 5000;
    WindowWatcher watcher;
    if (!watcher.ok()) {
        say(QStringLiteral(
            "startup: needs an X server with a tray (scripts/desktop-session run --)"));
        // A smoke run without a display counts as a pass, so a machine with no X server does not
        // fail it.
        return smoke ? 0 : 1;
    }
    // Tavrin must stay first: the ratios at the end take results[0] as their numerator.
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
            // The log line wins over the window: with the line at 310 ms and the window at 420 ms,
            // ready is 310. The other programs have no such line, so their window time is used.
            const std::optional<double> time
                = sample->readyLineMs ? sample->readyLineMs : sample->windowMs;
            if (time) {
                ready.push_back(*time);
            }
            if (sample->windowMs) {
                windows.push_back(*sample->windowMs);
            }
            rss.push_back(sample->rssMiB);
            // A time of -1 in this line means it was never seen; such runs add nothing to that
            // median.
            say(QStringLiteral("%1 run %2: ready %3 ms, window %4 ms, rss %5 MiB")
                    .arg(program.name)
                    .arg(run + 1)
                    .arg(time.value_or(-1), 0, 'f', 1)
                    .arg(sample->windowMs.value_or(-1), 0, 'f', 1)
                    .arg(sample->rssMiB, 0, 'f', 1));
            QThread::msleep(300);
        }
        if (program.name == QLatin1String("tavrin") && !windows.empty()) {
            bench::printHeadline("startup_tavrin_window_ms", bench::median(windows), "ms");
        }
        // Every program gets an entry, even if no run succeeded: the median of no samples is 0,
        // which the ratio loop tests for.
        results.push_back({program.name, bench::median(ready), bench::median(rss)});
    }
    for (const Result &result : results) {
        const std::string name = result.name.toStdString();
        bench::printHeadline("startup_" + name + "_ms", result.readyMs, "ms");
        bench::printHeadline("idle_rss_" + name + "_mib", result.rssMiB, "MiB");
    }
    // Starts after tavrin's own entry, so a run of tavrin alone prints no ratios. Below 1 means
    // tavrin is quicker or smaller: 300 ms against 600 ms prints 0.50. The test for zero avoids
    // dividing by a missing median.
    for (size_t i = 1; i < results.size(); ++i) {
        if (results[i].readyMs > 0 && results[i].rssMiB > 0) {
            const std::string peer = results[i].name.toStdString();
            bench::printHeadline(
                "startup_ratio_tavrin_to_" + peer, results[0].readyMs / results[i].readyMs, "x", 2);
            bench::printHeadline(
                "idle_rss_ratio_tavrin_to_" + peer, results[0].rssMiB / results[i].rssMiB, "x", 2);
        }
    }
    return 0;
}
