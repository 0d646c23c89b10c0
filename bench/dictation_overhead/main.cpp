// dictation_overhead [ROUNDS]: ROUNDS dictations (default 20) through the real tavrin binary
// into a Qt text field, with an AI service on 127.0.0.1 that answers at once. Measures the time
// from the hot key's release to the recording engine running, and from the stop key's release to
// the text in the field minus the paste's planned 0.1 s before its keys.
#include "bench/support/BenchFigures.h"
#include "bench/support/XTestInput.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Taken off every stop-to-paste time, so 340 ms from the stop key to the text counts as 240 ms of
// overhead.
constexpr double plannedPasteDelayMs = 100.0;
// One text serves as the speech, the service's canned reply and the text awaited in the field. A
// round therefore doesn't depend on how well the audio is understood.
const QString spokenText = QStringLiteral("hello from the benchmark");

// The flush puts each round's line out at once, even when standard output is a pipe and would
// otherwise be buffered in blocks.
void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// True only if the program starts within 5 s, ends within 30 s and exits with 0. A program still
// running after that is killed when the local QProcess is destroyed.
bool run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(5000)) {
        return false;
    }
    process.write(input);
    // Marks the end of the input. A program that reads its standard input to the end, as
    // secret-tool does for the secret, would otherwise wait until the timeout.
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all run one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!DesktopTools::hasX11Desktop() || qEnvironmentVariableIsEmpty("TAVRIN_MIC_FEED_SINK")) {
        say(QStringLiteral("dictation_overhead: needs the private desktop session"));
        // Without the session a smoke run passes as skipped, while any other run fails.
        return qEnvironmentVariableIntValue("TAVRIN_BENCH_SMOKE") == 1 ? 0 : 1;
    }
    QTemporaryDir root;
    // QFile::open creates no directories, so the path has to exist before the settings are
    // written.
    QDir().mkpath(root.filePath(QStringLiteral("config/Zundra")));
    QFile settings(root.filePath(QStringLiteral("config/Zundra/settings.json")));
    if (!settings.open(QIODevice::WriteOnly)) {
        return 1;
    }
    settings.write(R"({"onboardingCompleted":true})");
    settings.close();
    const QString speech = root.filePath(QStringLiteral("speech.wav"));
    // The speech file comes first, and the key is stored only if that worked. The key travels on
    // standard input, not among the arguments.
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech, spokenText})
        || !run(QStringLiteral("secret-tool"),
            {QStringLiteral("store"), QStringLiteral("--label=Tavrin AI bench"),
                QStringLiteral("service"), QStringLiteral("com.zundra.ai"),
                QStringLiteral("account"), QStringLiteral("openrouter-api-key")},
            QByteArrayLiteral("sk-or-bench-key"))) {
        say(QStringLiteral("dictation_overhead: espeak-ng or the keyring failed"));
        return 1;
    }

    FakeAIService service;
    // The spoken text goes into the JSON as it is, which works because it has no quotes or
    // backslashes to escape.
    service.setDefault("/chat/completions",
        FakeAIService::Answer::json(200,
            FakeAIService::chatReply(
                QStringLiteral(R"({"transcription_final":"%1"})").arg(spokenText))));
    if (!service.start()) {
        return 1;
    }
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    if (!field.start()) {
        return 1;
    }

    QProcess tavrin;
    // setProcessEnvironment replaces the whole environment, so the copy starts from the current
    // one to keep the display and session variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_ROOT"), root.path());
    env.insert(QStringLiteral("TAVRIN_AI_BASE_URL"), service.baseURL());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    tavrin.setProcessEnvironment(env);
    QByteArray output;
    // When each line of the app arrived, for the phases of a round.
    // On the clock XTestInput stamps its input with.
    const auto sinceStart = [start = std::chrono::steady_clock::now()](
                                std::chrono::steady_clock::time_point at) {
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(at - start).count());
    };
    const auto nowNs = [&] { return sinceStart(std::chrono::steady_clock::now()); };
    std::vector<std::pair<qint64, QByteArray>> arrivals;
    // Connected before the start so that no early line is missed. The stamp is the moment this
    // handler splits the chunk, so lines read together get almost the same time.
    QObject::connect(&tavrin, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray chunk = tavrin.readAllStandardOutput();
        output += chunk;
        for (const QByteArray &line : chunk.split('\n')) {
            arrivals.emplace_back(nowNs(), line);
        }
    });
    // The first matching line at or after fromNs counts, which passes over earlier rounds. A line
    // at 5,000,000 ns with fromNs at 2,000,000 gives "3.0", and no match gives "-".
    const auto phaseMs = [&](qint64 fromNs, const char *fragment) {
        for (const auto &[at, line] : arrivals) {
            if (at >= fromNs && line.contains(fragment)) {
                return QString::number(double(at - fromNs) / 1e6, 'f', 1);
            }
        }
        return QStringLiteral("-");
    };
    tavrin.start(QStringLiteral(TAVRIN_EXECUTABLE), {});
    // The count covers everything printed since the app started, so callers pass a running total,
    // not the number of new lines.
    const auto waitFor = [&](const char *fragment, int count, int timeoutMs) {
        return waitUntil([&] { return output.count(fragment) >= count; }, timeoutMs);
    };
    if (!waitFor("Status item shown in the tray", 1, 20000)) {
        say(QStringLiteral("dictation_overhead: tavrin did not start"));
        return 1;
    }
    // The condition never holds, so this is a plain 1.5 s pause before the first key.
    waitUntil([] { return false; }, 1500);

    // Keys go out on our own XTest connection: a helper program's start-up would be timed too.
    bench::XTestInput input;
    if (!input.ok()) {
        say(QStringLiteral("dictation_overhead: no XTest"));
        return 1;
    }
    // The default toggleRecording keys, Ctrl+Alt+Space.
    const auto hotKey = [&] { return input.chord({XK_Control_L, XK_Alt_L, XK_space}).released; };
    // Filled at different points of a round: one that records but never pastes leaves toRecording
    // one entry longer.
    std::vector<double> toRecording, toPaste;
    for (int round = 0; round < rounds; ++round) {
        // The field must be emptied first, or the previous round's identical text would pass for
        // this round's paste.
        field.setText(QString());
        field.waitForText(QString(), 2000);
        DesktopTools::activate(field.windowId());
        // Read before the key goes out. In the third round it is normally 2, and the wait is for
        // the third such line.
        const int started = int(output.count("Engine started successfully"));
        const qint64 startNs = sinceStart(hotKey());
        if (!waitFor("Engine started successfully", started + 1, 10000)) {
            say(QStringLiteral("round %1: recording did not start").arg(round + 1));
            // Leaves the loop rather than main, so the app is still shut down and completed rounds
            // are still reported.
            break;
        }
        toRecording.push_back(double(nowNs() - startNs) / 1e6);
        // Blocks until playback ends, so the stop key follows the whole speech.
        run(QStringLiteral("paplay"),
            {QStringLiteral("-d"), qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), speech});
        const qint64 stopNs = sinceStart(hotKey());
        if (!field.waitForText(spokenText, 15000)) {
            say(QStringLiteral("round %1: no paste (%2)").arg(round + 1).arg(field.text()));
            break;
        }
        toPaste.push_back(double(nowNs() - stopNs) / 1e6 - plannedPasteDelayMs);
        // The phases in brackets count from the stop key's release and still include the planned
        // delay, unlike the overhead printed before them.
        say(QStringLiteral("round %1: key to recording %2 ms, stop to paste beyond the planned "
                           "delay %3 ms (after the stop: file %4, transcribed %5, pasting %6, "
                           "keys sent %7)")
                .arg(round + 1)
                .arg(toRecording.back(), 0, 'f', 1)
                .arg(toPaste.back(), 0, 'f', 1)
                .arg(phaseMs(stopNs, "AUDIO FILE CREATED"), phaseMs(stopNs, "SUCCESS - Length"),
                    phaseMs(stopNs, "PASTING TEXT"), phaseMs(stopNs, "PASTE SUCCESS")));
        // The idle state 0.5 s after the paste, and the clipboard restore, before the next round.
        waitUntil([] { return false; }, 1200);
    }
    tavrin.terminate();
    tavrin.waitForFinished(10000);
    // One complete round is enough for the headline figures and an exit code of 0.
    if (toRecording.empty() || toPaste.empty()) {
        return 1;
    }
    bench::printHeadline("hotkey_to_recording_p90_ms", bench::percentile(toRecording, 0.9), "ms");
    bench::printHeadline("stop_to_paste_overhead_p90_ms", bench::percentile(toPaste, 0.9), "ms");
    bench::printHeadline("hotkey_to_recording_median_ms", bench::median(toRecording), "ms");
    bench::printHeadline("stop_to_paste_overhead_median_ms", bench::median(toPaste), "ms");
    return 0;
}
