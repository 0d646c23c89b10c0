// Encodes speech at 16 kHz to Ogg Opus with the recorder's encoder and with the opusenc tool at
// the same settings (24 kbit/s VBR, speech, complexity 10, 20 ms frames).
#include "SpeechFixture.h"

#include "app/audio/OpusFileEncoder.h"
#include "app/audio/RecordingFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
double seconds = 60;
std::vector<float> speech;
QString wavPath;
QString outDir;
double bestOurs = 1e9;
double bestTool = 1e9;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double runOurs(QString *error)
{
    const double start = now();
    // Same work as the tool: read the WAV file, encode, write the Ogg file.
    OpusFileEncoder encoder;
    const auto wav = AudioFileReader::read(wavPath, error);
    const bool ok = wav && encoder.open(outDir + QStringLiteral("/ours.opus"), error)
        && encoder.write(wav->samples.data(), wav->frames(), error) && encoder.finish(error);
    return ok ? now() - start : -1;
}

double runTool()
{
    const double start = now();
    const int status = QProcess::execute(QStringLiteral("opusenc"),
        {QStringLiteral("--quiet"), QStringLiteral("--bitrate"), QStringLiteral("24"),
            QStringLiteral("--vbr"), QStringLiteral("--speech"), QStringLiteral("--comp"),
            QStringLiteral("10"), QStringLiteral("--framesize"), QStringLiteral("20"), wavPath,
            outDir + QStringLiteral("/tool.opus")});
    return status == 0 ? now() - start : -1;
}

// Both encoders in turns within each iteration, so clock speed and caches treat them alike.
void interleaved(benchmark::State &state)
{
    for (auto _ : state) {
        QString error;
        const bool oursFirst = state.iterations() % 2 == 0;
        const double tool1 = oursFirst ? 0 : runTool();
        const double ours = runOurs(&error);
        const double tool = oursFirst ? runTool() : tool1;
        if (ours < 0) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        if (tool < 0) {
            state.SkipWithError("opusenc failed (package opus-tools)");
            return;
        }
        state.SetIterationTime(ours);
        bestOurs = std::min(bestOurs, ours);
        bestTool = std::min(bestTool, tool);
    }
    state.counters["ours_ms"] = bestOurs * 1000;
    state.counters["opusenc_ms"] = bestTool * 1000;
    state.counters["x_real_time"] = seconds / bestOurs;
}
} // namespace

int main(int argc, char **argv)
{
    int repeats = 5;
    std::vector<char *> rest {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--repeats") && i + 1 < argc) {
            repeats = std::atoi(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    outDir = dir.path();
    speech = makeSpeech(seconds);
    if (speech.empty()) {
        return 1;
    }
    // opusenc reads the same samples from a WAV file, as 16-bit PCM.
    QByteArray pcm(static_cast<qsizetype>(speech.size() * 2), Qt::Uninitialized);
    auto *samples = reinterpret_cast<int16_t *>(pcm.data());
    for (size_t i = 0; i < speech.size(); ++i) {
        samples[i] = SampleRateConverter::toInt16(speech[i]);
        speech[i] = samples[i] / 32768.0f; // both encoders see identical input
    }
    wavPath = outDir + QStringLiteral("/speech.wav");
    QString error;
    if (!RecordingFiles::writeWAV(
            wavPath, RecordingFiles::createWAVHeader(1, 16, 16000), pcm, &error)) {
        return 1;
    }
    benchmark::RegisterBenchmark("opus_encode/ours_and_opusenc", interleaved)
        ->UseManualTime()
        ->Iterations(repeats)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("speech_seconds: %.0f s\n", seconds);
    std::printf("ours_encode: %.1f ms\n", bestOurs * 1000);
    std::printf("opusenc_encode: %.1f ms\n", bestTool * 1000);
    std::printf("ratio_ours_to_opusenc: %.3f x\n", bestOurs / bestTool);
    return 0;
}
