// settings_bench: what a user of the settings window waits for, timed from outside.
// - open: a second `tavrin` start (it asks the running one to open its settings) until the
//   window is mapped and first drawn, the first time and later times; `flameshot config` with
//   its daemon running, measured the same way in the same run.
// - pane switch: a click on each sidebar tab until the window's first X damage once the tab's
//   pane is built.
// - history: 120 px wheel steps over 1 000 transcripts (the store's limit) to the end, "Load
//   more" clicked whenever it shows, each step until its damage; p99.
// - dictionary: one key typed into the custom dictionary until its damage.
// Settings hold 1 000 history items and a 300-model cache. TAVRIN_BENCH_SMOKE=1: ours only, few
// steps.
#include "app/ai/AIModel.h"
#include "app/ai/AIModelService.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptItem.h"
#include "app/recorder/TranscriptHistoryList.h"
#include "app/recorder/TranscriptHistoryView.h"
#include "app/settings/HomeView.h"
#include "app/settings/SettingsStores.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/DrawnAfterMark.h"
#include "bench/support/XTestInput.h"
#include "platform/core/ProcessEnd.h"
#include "platform/core/UserDefaults.h"

#include "HaldenKit/Components/NavList.h"
#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/Textarea.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Clock = bench::DamageProbe::Clock;

bool smoke()
{
    return qEnvironmentVariableIntValue("TAVRIN_BENCH_SMOKE") == 1;
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

double ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void spin(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The settings file of a user with a full history and a fetched model catalogue.
void writeSettings(const QString &path)
{
    UserDefaults defaults(path);
    defaults.set(QStringLiteral("onboardingCompleted"), true);
    std::vector<AIModel> models;
    for (int i = 0; i < 300; ++i) {
        AIModel model;
        model.id = QStringLiteral("vendor%1/model-%2").arg(i % 17).arg(i);
        model.name = QStringLiteral("Model %1").arg(i);
        model.inputModalities = {QStringLiteral("text")};
        if (i % 5 == 0) {
            model.inputModalities << QStringLiteral("audio");
        }
        model.outputModalities = {QStringLiteral("text")};
        model.supportedParameters = {QStringLiteral("response_format")};
        models.push_back(model);
    }
    defaults.set(AIModelService::cacheKey, AIModel::encodeList(models));
    defaults.set(AIModelService::cacheTimestampKey, QDateTime::currentDateTime());
    QJsonArray history;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < TranscriptHistoryManager::maxHistoryItems; ++i) {
        TranscriptItem item = TranscriptItem::make(
            QStringLiteral("Dictated note %1: send the quarterly figures to the team before "
                           "Friday and book the large meeting room for the review.")
                .arg(i),
            std::nullopt, QStringLiteral("Text Editor"), 4.0 + i % 30);
        item.date = now.addSecs(-1800 * i);
        history.append(item.toJson());
    }
    defaults.set(TranscriptHistoryManager::storageKey,
        QJsonDocument(history).toJson(QJsonDocument::Compact));
    defaults.sync();
}

QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.remove(QStringLiteral("TAVRIN_ROOT"));
    return env;
}

// Closes the shown window the way a user does (Ctrl+W for ours, Escape for flameshot's dialog,
// the window manager's close request as well), then waits until it is no longer viewable.
void closeWindow(xcb_window_t window, xcb_keysym_t key, bool withControl)
{
    bench::XTestInput input;
    if (withControl) {
        input.chord({XK_Control_L, key});
    } else {
        input.tap(key);
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    bool asked = false;
    while (Clock::now() < deadline && bench::x11::isViewable(connection, window)) {
        if (!asked && Clock::now() > deadline - std::chrono::seconds(2)) {
            xcb_client_message_event_t event {};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = bench::x11::atom(connection, "_NET_CLOSE_WINDOW");
            event.data.data32[1] = 2;
            xcb_send_event(connection, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char *>(&event));
            xcb_flush(connection);
            asked = true;
        }
        QThread::msleep(20);
    }
    xcb_disconnect(connection);
}

// One entry per open, empty where that open gave no figure.
struct OpenFigures
{
    std::vector<std::optional<double>> mapped;
    std::vector<std::optional<double>> drawn;
};

// Runs `opener` (which makes the running program show its window) `times` times, each from the
// process start to the window's mapping and first damage, closing the window in between.
OpenFigures measureOpens(const bench::x11::WindowMatch &match, const QString &program,
    const QStringList &arguments, const QProcessEnvironment &env, int times, xcb_keysym_t closeKey,
    bool closeWithControl)
{
    OpenFigures figures;
    for (int i = 0; i < times; ++i) {
        bench::DamageProbe probe;
        if (!probe.ok()) {
            break;
        }
        probe.watchNewWindow(match);
        QProcess opener;
        opener.setProcessEnvironment(env);
        opener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = Clock::now();
        probe.mark(start);
        opener.start(program, arguments);
        if (!probe.waitForWindow(20000)) {
            say(QStringLiteral("%1: no window appeared").arg(program));
            break;
        }
        const auto found = probe.windowFoundAt();
        const auto drawn = probe.waitForDamage(5000);
        figures.mapped.push_back(found ? std::optional(ms(start, *found)) : std::nullopt);
        figures.drawn.push_back(drawn ? std::optional(ms(start, *drawn)) : std::nullopt);
        say(QStringLiteral("%1 open %2: mapped %3 ms, drawn %4 ms")
                .arg(QFileInfo(program).fileName())
                .arg(i + 1)
                .arg(found ? ms(start, *found) : -1, 0, 'f', 1)
                .arg(drawn ? ms(start, *drawn) : -1, 0, 'f', 1));
        opener.waitForFinished(20000);
        QThread::msleep(300);
        closeWindow(probe.window(), closeKey, closeWithControl);
        QThread::msleep(500);
    }
    return figures;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

OpenFigures tavrinOpens(int times)
{
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral(".config/Zundra")));
    writeSettings(home.filePath(QStringLiteral(".config/Zundra/settings.json")));
    const QProcessEnvironment env = homeEnvironment(home.path());
    QProcess daemon;
    daemon.setProcessEnvironment(env);
    daemon.setProcessChannelMode(QProcess::SeparateChannels);
    daemon.start(QStringLiteral(TAVRIN_EXECUTABLE), {});
    QByteArray output;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline && !output.contains("Status item shown in the tray")) {
        daemon.waitForReadyRead(50);
        output += daemon.readAllStandardOutput();
    }
    QThread::msleep(1000);
    const OpenFigures figures = measureOpens({quint32(daemon.processId()), {}},
        QStringLiteral(TAVRIN_EXECUTABLE), {}, env, times, XK_w, true);
    stop(daemon);
    return figures;
}

OpenFigures flameshotOpens(int times)
{
    const QString flameshot = QStandardPaths::findExecutable(QStringLiteral("flameshot"));
    if (flameshot.isEmpty()) {
        say(QStringLiteral("flameshot is not installed; skipped"));
        return {};
    }
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral(".config/flameshot")));
    QFile ini(home.filePath(QStringLiteral(".config/flameshot/flameshot.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write("[General]\nshowStartupLaunchMessage=false\nshowHelp=false\n"
                  "checkForUpdates=false\nshowDesktopNotification=false\nstartupLaunch=false\n");
        ini.close();
    }
    const QProcessEnvironment env = homeEnvironment(home.path());
    QProcess daemon;
    daemon.setProcessEnvironment(env);
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(flameshot, {});
    if (!daemon.waitForStarted(5000)) {
        say(QStringLiteral("the flameshot daemon did not start"));
        return {};
    }
    QThread::msleep(2000);
    // The dialog may come from the daemon or from the command's own process: match the class.
    const OpenFigures figures = measureOpens(
        {0, "flameshot"}, flameshot, {QStringLiteral("config")}, env, times, XK_Escape, false);
    stop(daemon);
    return figures;
}

struct WindowFigures
{
    double paneSwitchMaxMs = -1;
    double historyFrameP99Ms = -1;
    double dictionaryKeystrokeMs = -1;
};

double clickUntilDrawn(
    bench::DamageProbe &probe, bench::XTestInput &input, QWidget *target, QPoint at)
{
    const QPoint global = target->mapToGlobal(at);
    input.moveTo(global.x(), global.y());
    input.sync();
    spin();
    const auto sent = input.click();
    probe.mark(sent);
    const auto drawn = bench::drawnAfterMark(probe, 5000);
    return drawn ? ms(sent, *drawn) : -1;
}

// Spins the event loop until done() or the time is up.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// A click on a sidebar row until the window's first damage after the row's pane was built:
// the row's hover and press paints, which land before it, are not the pane.
double switchUntilDrawn(
    bench::DamageProbe &probe, bench::XTestInput &input, SettingsView &view, HUI::NavListItem *row)
{
    const QPoint global = row->mapToGlobal(row->rect().center());
    input.moveTo(global.x(), global.y());
    input.sync();
    spinUntil([row] { return row->underMouse(); }, 2000);
    spin();
    Clock::time_point sent;
    bool built = false;
    const QMetaObject::Connection shown
        = QObject::connect(&view, &SettingsView::tabChanged, [&](const QString &title) {
              if (title == row->label()) {
                  built = true;
                  probe.mark(sent);
              }
          });
    sent = input.click();
    probe.mark(sent);
    std::optional<Clock::time_point> drawn;
    spinUntil(
        [&] {
            drawn = built ? probe.damageAfterMark() : std::nullopt;
            return drawn.has_value();
        },
        5000);
    QObject::disconnect(shown);
    return drawn ? ms(sent, *drawn) : -1;
}

WindowFigures measureWindow()
{
    WindowFigures figures;
    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok()) {
        say(QStringLiteral("settings_bench needs an X server with DAMAGE and XTEST"));
        return figures;
    }
    SettingsWindow window(SettingsWindow::Options {false, SettingsStores::shared()});
    window.move(40, 40);
    window.show();
    window.activateWindow();
    probe.watchWindow(xcb_window_t(window.winId()));
    spin(100);

    // Every tab from the one before it, twice around.
    std::vector<double> switches;
    const auto rows = window.view()->sidebar()->findChildren<HUI::NavListItem *>();
    const int rounds = smoke() ? 1 : 2;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 1; i <= rows.size(); ++i) {
            HUI::NavListItem *row = rows[i % rows.size()];
            const double step = switchUntilDrawn(probe, input, *window.view(), row);
            spin(10);
            if (step < 0) {
                say(QStringLiteral("switch to %1: not shown").arg(row->label()));
                continue;
            }
            say(QStringLiteral("switch to %1: %2 ms").arg(row->label()).arg(step, 0, 'f', 1));
            switches.push_back(step);
        }
    }
    figures.paneSwitchMaxMs
        = switches.empty() ? -1 : *std::max_element(switches.begin(), switches.end());

    // Home: wheel to the end, loading more whenever the list offers it.
    window.view()->selectTab(QStringLiteral("Home"));
    spin(50);
    auto *home = qobject_cast<HomeView *>(window.view()->currentPane());
    auto *history = home ? qobject_cast<TranscriptHistoryView *>(home->history()) : nullptr;
    if (history) {
        TranscriptHistoryList *list = history->list();
        const QPoint centre = list->viewport()->mapToGlobal(list->viewport()->rect().center());
        std::vector<double> frames;
        const int limit = smoke() ? 20 : 3000;
        for (int i = 0; i < limit; ++i) {
            QScrollBar *bar = list->verticalScrollBar();
            const QRect more = list->loadMoreRect();
            if (bar->value() >= bar->maximum() && more.isEmpty()) {
                break;
            }
            if (bar->value() >= bar->maximum() && !more.isEmpty()) {
                const double step = clickUntilDrawn(probe, input, list->viewport(), more.center());
                if (step >= 0) {
                    frames.push_back(step);
                }
                continue;
            }
            input.moveTo(centre.x(), centre.y());
            const auto sent = input.click(5);
            probe.mark(sent);
            if (const auto drawn = bench::drawnAfterMark(probe, 2000)) {
                frames.push_back(ms(sent, *drawn));
            }
        }
        figures.historyFrameP99Ms = bench::percentile(frames, 0.99);
        say(QStringLiteral("history: %1 frames over %2 rows")
                .arg(frames.size())
                .arg(list->rowCount()));
    }

    // A keystroke into the dictionary, which writes the setting at once.
    window.view()->selectTab(QStringLiteral("Voice to Text"));
    spin(50);
    if (auto *dictionary = window.findChild<HUI::Textarea *>(QStringLiteral("dictionaryEditor"))) {
        QPlainTextEdit *field = dictionary->editor();
        clickUntilDrawn(probe, input, field, QPoint(20, 12));
        spin(20);
        std::vector<double> keys;
        for (int i = 0; i < (smoke() ? 3 : 30); ++i) {
            const auto sent = input.tap(XK_a);
            probe.mark(sent);
            if (const auto drawn = bench::drawnAfterMark(probe, 2000)) {
                keys.push_back(ms(sent, *drawn));
            }
            spin(5);
        }
        figures.dictionaryKeystrokeMs = bench::median(keys);
    }
    return figures;
}

int runBench(int argc, char **argv)
{
    // The window's stores are the app's own, over a settings file of this run.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral(".config/Zundra")));
    writeSettings(home.filePath(QStringLiteral(".config/Zundra/settings.json")));
    QApplication app(argc, argv);

    const WindowFigures window = measureWindow();
    const OpenFigures ours = tavrinOpens(smoke() ? 2 : 6);
    const OpenFigures peer = smoke() ? OpenFigures {} : flameshotOpens(6);

    using Opens = std::vector<std::optional<double>>;
    auto first = [](const Opens &v) { return v.empty() || !v.front() ? -1.0 : *v.front(); };
    auto later = [](const Opens &v) {
        std::vector<double> given;
        for (std::size_t i = 1; i < v.size(); ++i) {
            if (v[i]) {
                given.push_back(*v[i]);
            }
        }
        return given.empty() ? -1.0 : bench::median(given);
    };
    bench::printHeadline("settings_open_first_mapped_ms", first(ours.mapped), "ms");
    bench::printHeadline("settings_open_first_ms", first(ours.drawn), "ms");
    bench::printHeadline("settings_open_mapped_ms", later(ours.mapped), "ms");
    bench::printHeadline("settings_open_ms", later(ours.drawn), "ms");
    if (!smoke()) {
        const double flameshot = later(peer.mapped);
        bench::printHeadline("flameshot_config_open_ms", flameshot, "ms");
        bench::printHeadline("flameshot_config_open_drawn_ms", later(peer.drawn), "ms");
        bench::printHeadline(
            "settings_open_ratio", flameshot > 0 ? later(ours.mapped) / flameshot : 0, "x", 2);
    }
    bench::printHeadline("pane_switch_max_ms", window.paneSwitchMaxMs, "ms");
    bench::printHeadline("history_frame_p99_ms", window.historyFrameP99Ms, "ms", 2);
    bench::printHeadline("dictionary_keystroke_ms", window.dictionaryKeystrokeMs, "ms");
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // As the app ends: Qt Multimedia's sound-server engine (the audio pane's device list) is
    // never torn down beside its loop.
    ProcessEnd::now(runBench(argc, argv));
}
