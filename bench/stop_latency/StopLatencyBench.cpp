// Time from the stop to the returned Ogg Opus file, for recordings of several lengths fed
// through the recorder's own tap path (48 kHz float stereo, as a device delivers it). While
// "recording", the frames arrive faster than real time and the bench waits for the encoder to
// keep up, as it does at real time; the stop then finds only the last 100 ms to encode.
#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "platform/audio/MemoryAudioInputEngine.h"
#include "platform/core/ProcessEnd.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <thread>

namespace {
const AudioStreamFormat deviceFormat {48000, 2, AudioStreamFormat::SampleType::Float32};
std::map<int, double> results;
UserDefaults *defaults = nullptr;
AudioManager *manager = nullptr;

// A voice-like test signal: a gliding tone with noise bursts, so the encoder has work to do.
QByteArray frames(double seconds)
{
    const auto count = static_cast<qsizetype>(seconds * 48000);
    QByteArray bytes(count * 2 * static_cast<qsizetype>(sizeof(float)), Qt::Uninitialized);
    auto *out = reinterpret_cast<float *>(bytes.data());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.f, 1.f);
    double phase = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double t = i / 48000.0;
        phase += 2 * M_PI * (180 + 60 * std::sin(2 * M_PI * 0.7 * t)) / 48000.0;
        const float syllable = static_cast<float>(0.5 + 0.5 * std::sin(2 * M_PI * 4 * t));
        const float v
            = syllable * (0.3f * static_cast<float>(std::sin(phase)) + 0.03f * noise(random));
        out[2 * i] = v;
        out[2 * i + 1] = v;
    }
    return bytes;
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
}

void stopLatency(benchmark::State &state)
{
    const int seconds = static_cast<int>(state.range(0));
    const QByteArray all = frames(seconds);
    const qint64 totalFrames = all.size() / deviceFormat.bytesPerFrame();
    double best = 1e9;
    for (auto _ : state) {
        MemoryAudioInputEngine engine(deviceFormat, all);
        engine.holdAfter(totalFrames - 4800);
        AudioRecorder recorder;
        recorder.setAudioManager(manager);
        recorder.setSoundPlayer(nullptr);
        recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
        recorder.setInputEngine(&engine);
        recorder.startRecording();
        waitUntil([&] { return recorder.isEngineReady(); });
        engine.waitUntilDelivered();
        waitUntil([&] { return recorder.pendingEncodeSamples() == 0; });
        engine.release();
        engine.waitUntilDelivered();
        const auto start = std::chrono::steady_clock::now();
        const auto file = recorder.stopRecording();
        const double elapsed
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!file || !file->endsWith(QLatin1String(".opus"))) {
            state.SkipWithError("no Ogg Opus file returned");
            return;
        }
        state.SetIterationTime(elapsed);
        best = std::min(best, elapsed);
        QDir(QFileInfo(*file).path()).removeRecursively();
    }
    results[seconds] = best;
}
int runBench(int argc, char **argv)
{
    bool smoke = false;
    std::vector<char *> rest {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--smoke")) {
            smoke = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    // Recordings go to a private folder, never the user's Documents.
    QTemporaryDir root;
    qputenv("TAVRIN_ROOT", root.path().toUtf8());
    QCoreApplication app(argc, argv);
    UserDefaults store(root.filePath(QStringLiteral("settings.json")));
    AudioManager settings(store);
    settings.setPreferredAudioFormat(AudioFormat::opus);
    defaults = &store;
    manager = &settings;
    const std::vector<int> lengths
        = smoke ? std::vector<int> {5, 20} : std::vector<int> {5, 60, 600};
    auto *bench = benchmark::RegisterBenchmark("stop_latency", stopLatency);
    for (int length : lengths) {
        bench->Arg(length);
    }
    bench->UseManualTime()->Iterations(smoke ? 1 : 3)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &[seconds, best] : results) {
        std::printf("stop_latency_%ds: %.1f ms\n", seconds, best * 1000);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // As the app ends: Qt Multimedia's sound-server engine is never torn down beside its loop.
    ProcessEnd::now(runBench(argc, argv));
}
