// CPU time per second of 48 kHz float stereo capture through the recorder's tap: conversion to
// 16 kHz mono with one soxr stream, the level and the append (WAV format, so no encoder runs).
// The frames come from memory as fast as the tap takes them; the process CPU time over that run,
// divided by the seconds of audio, is the share of one core that capture costs.
#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "platform/audio/MemoryAudioInputEngine.h"
#include "platform/core/ProcessEnd.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
const AudioStreamFormat deviceFormat {48000, 2, AudioStreamFormat::SampleType::Float32};
AudioManager *manager = nullptr;
double audioSeconds = 60;
double bestShare = 1e9;

double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

QByteArray sine(double seconds)
{
    const auto count = static_cast<qsizetype>(seconds * 48000);
    QByteArray bytes(count * 2 * static_cast<qsizetype>(sizeof(float)), Qt::Uninitialized);
    auto *out = reinterpret_cast<float *>(bytes.data());
    for (qsizetype i = 0; i < count; ++i) {
        out[2 * i] = out[2 * i + 1]
            = static_cast<float>(0.3 * std::sin(2 * M_PI * 440 * i / 48000.0));
    }
    return bytes;
}

void capture(benchmark::State &state)
{
    const QByteArray all = sine(audioSeconds);
    for (auto _ : state) {
        MemoryAudioInputEngine engine(deviceFormat, all);
        engine.holdAfter(0);
        AudioRecorder recorder;
        recorder.setAudioManager(manager);
        recorder.setSoundPlayer(nullptr);
        recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
        recorder.setInputEngine(&engine);
        recorder.startRecording();
        while (!recorder.isEngineReady()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        engine.waitUntilDelivered();
        const double cpuStart = processCpuSeconds();
        engine.release();
        engine.waitUntilDelivered();
        const double cpu = processCpuSeconds() - cpuStart;
        state.SetIterationTime(cpu);
        bestShare = std::min(bestShare, cpu / audioSeconds);
        recorder.cancelRecording();
        recorder.waitForBackgroundSaves();
        // Level signals queued for the main thread are part of the cost but not of the tap.
        QCoreApplication::processEvents();
    }
    state.counters["cpu_percent_of_core"] = bestShare * 100;
}
double deviceSeconds = 5;
double bestDeviceShare = -1;

// The same path fed by the real capture stream of the private desktop session: a tone played
// into its virtual microphone, 48 kHz float requested from the sound server.
void deviceCapture(benchmark::State &state)
{
    const QString feed = qEnvironmentVariable("TAVRIN_MIC_FEED_SINK");
    if (feed.isEmpty()) {
        state.SkipWithError("needs the private desktop session (scripts/desktop-session)");
        return;
    }
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    QProcess::execute(QStringLiteral("sox"),
        {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
            QStringLiteral("2"), tone, QStringLiteral("synth"), QString::number(deviceSeconds + 2),
            QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
            QStringLiteral("0.3")});
    for (auto _ : state) {
        AudioRecorder recorder;
        recorder.setAudioManager(manager);
        recorder.setSoundPlayer(nullptr);
        recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
        QProcess play;
        play.start(QStringLiteral("paplay"), {QStringLiteral("-d"), feed, tone});
        recorder.startRecording();
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
        const double cpuStart = processCpuSeconds();
        QEventLoop run;
        QTimer::singleShot(static_cast<int>(deviceSeconds * 1000), &run, &QEventLoop::quit);
        run.exec();
        const double cpu = processCpuSeconds() - cpuStart;
        state.SetIterationTime(cpu);
        const double share = cpu / deviceSeconds;
        bestDeviceShare = bestDeviceShare < 0 ? share : std::min(bestDeviceShare, share);
        play.kill();
        play.waitForFinished();
        recorder.cancelRecording();
        recorder.waitForBackgroundSaves();
    }
    state.counters["cpu_percent_of_core"] = bestDeviceShare * 100;
}
int runBench(int argc, char **argv)
{
    int repeats = 3;
    std::vector<char *> rest {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            audioSeconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--device-seconds") && i + 1 < argc) {
            deviceSeconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--repeats") && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    QTemporaryDir root;
    qputenv("TAVRIN_ROOT", root.path().toUtf8());
    QCoreApplication app(argc, argv);
    UserDefaults store(root.filePath(QStringLiteral("settings.json")));
    AudioManager settings(store);
    settings.setPreferredAudioFormat(AudioFormat::wav);
    manager = &settings;
    benchmark::RegisterBenchmark("capture_overhead", capture)
        ->UseManualTime()
        ->Iterations(repeats)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("capture_overhead/device", deviceCapture)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("capture_cpu_per_audio_second: %.2f ms\n", bestShare * 1000);
    std::printf("capture_cpu_share: %.3f %% of one core\n", bestShare * 100);
    if (bestDeviceShare >= 0) {
        std::printf("capture_cpu_share_device: %.3f %% of one core\n", bestDeviceShare * 100);
    }
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // As the app ends: Qt Multimedia's sound-server engine is never torn down beside its loop.
    ProcessEnd::now(runBench(argc, argv));
}
