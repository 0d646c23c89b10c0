// Screenshot benchmarks: the capture overlay's latency beside flameshot's on two 4K screens side
// by side, the editor shown after a 3600 × 2000 selection on the first beside ksnip's, the export
// of an annotated 4K capture, the hit test per mouse move, and the editor's repaint per pointer
// move while an arrow is dragged over 200 annotations beside ksnip's.
//
// The program puts itself into a private desktop session of the screens it needs
// (TAVRIN_SESSION_SCREENS), unless it already runs in one.
#include "BenchScene.h"
#include "EditorRepaint.h"
#include "EditorShown.h"
#include "OverlayLatency.h"

#include "bench/support/BenchFigures.h"

#include "app/screenshot/ScreenshotFiles.h"
#include "app/screenshot/ScreenshotManager.h"
#include "app/screenshot/ScreenshotRenderer.h"
#include "app/screenshot/ScreenshotSession.h"
#include "app/services/HotkeyNames.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {
bool smoke()
{
    return qEnvironmentVariableIsSet("TAVRIN_BENCH_SMOKE");
}

// TAVRIN_SCREENSHOT_BENCH_PROBES=shown,repaint runs only those probes (for profiling one path):
// overlay, flameshot, shown, ksnip, repaint, ksnip_repaint. Unset: all of them.
bool probeWanted(const char *name)
{
    const QString only = qEnvironmentVariable("TAVRIN_SCREENSHOT_BENCH_PROBES");
    return only.isEmpty() || only.split(QLatin1Char(',')).contains(QLatin1String(name));
}

QString wantedScreens()
{
    return smoke() ? QStringLiteral("1280x720,1280x720") : QStringLiteral("3840x2160,3840x2160");
}

void BM_Export(benchmark::State &state)
{
    const int size = smoke() ? 2 : 1;
    const QImage capture = BenchScene::capture(3840 / size, 2160 / size);
    const std::vector<Annotation> annotations = BenchScene::annotations(50, capture.size(), 5);
    for (auto _ : state) {
        const QImage rendered = ScreenshotRenderer::renderAnnotatedImage(capture, annotations);
        const QByteArray png = ScreenshotFiles::encodePng(rendered);
        benchmark::DoNotOptimize(png.size());
    }
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves of the export, to see where its time goes.
void BM_ExportRender(benchmark::State &state)
{
    const int size = smoke() ? 2 : 1;
    const QImage capture = BenchScene::capture(3840 / size, 2160 / size);
    const std::vector<Annotation> annotations = BenchScene::annotations(50, capture.size(), 5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ScreenshotRenderer::renderAnnotatedImage(capture, annotations).width());
    }
}
BENCHMARK(BM_ExportRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportEncode(benchmark::State &state)
{
    const int size = smoke() ? 2 : 1;
    const QImage rendered
        = ScreenshotRenderer::renderAnnotatedImage(BenchScene::capture(3840 / size, 2160 / size),
            BenchScene::annotations(50, QSizeF(3840 / size, 2160 / size), 5));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScreenshotFiles::encodePng(rendered).size());
    }
}
BENCHMARK(BM_ExportEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HitTest(benchmark::State &state)
{
    ScreenshotSession session;
    const QSizeF size(3840, 2160);
    session.setAnnotations(BenchScene::annotations(200, size, 20));
    QRandomGenerator random(3);
    std::vector<QPointF> moves;
    for (int i = 0; i < 1024; ++i) {
        moves.emplace_back(random.bounded(size.width()), random.bounded(size.height()));
    }
    size_t i = 0;
    for (auto _ : state) {
        session.selectAnnotation(moves[i++ % moves.size()]);
    }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps what the console shows and the mean time of each benchmark.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.iterations > 0) {
                std::string name = run.benchmark_name();
                name = name.substr(0, name.find('/'));
                seconds[name] = run.real_accumulated_time / double(run.iterations);
            }
        }
    }
    std::map<std::string, double> seconds;
};

// Re-runs this program inside a private desktop with the wanted screens.
int runInSession(int argc, char **argv)
{
    QStringList args {QStringLiteral("run"), QStringLiteral("--")};
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    qputenv("TAVRIN_SESSION_SCREENS", wantedScreens().toLatin1());
    qputenv("TAVRIN_SESSION_QUIET", "1");
    qputenv("TAVRIN_SCREENSHOT_BENCH_SESSION", "1");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.setInputChannelMode(QProcess::ForwardedInputChannel);
    session.start(QStringLiteral(TAVRIN_DESKTOP_SESSION), args);
    if (!session.waitForFinished(-1)) {
        return 1;
    }
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("TAVRIN_SCREENSHOT_BENCH_SESSION")) {
        QCoreApplication outer(argc, argv);
        return runInSession(argc, argv);
    }
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("TAVRIN_ROOT")) {
        // Copies in the benchmark write into a throwaway root.
        qputenv("TAVRIN_ROOT",
            (QDir::tempPath() + QStringLiteral("/tavrin-bench-%1").arg(::getpid())).toLocal8Bit());
    }

    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    ScreenshotManager manager;
    // The shell's own path: the global shortcut service grabs the key on the root window and
    // runs the handler on its release.
    GlobalShortcutService &shortcuts = GlobalShortcutService::shared();
    HotkeyNames::define(shortcuts);
    shortcuts.onKeyUp(HotkeyNames::takeScreenshot, [&manager] { manager.startCapture(); });
    const int trials = smoke() ? 1 : 5;
    OverlayLatency ours;
    if (probeWanted("overlay")) {
        ours = OverlayLatencyProbe::measureOurs(manager, trials);
    }
    OverlayLatency flameshot;
    if (!smoke() && probeWanted("flameshot")) {
        flameshot = OverlayLatencyProbe::measureFlameshot(trials);
    }

    const int shownTrials = smoke() ? 1 : 11;
    EditorShown shown;
    if (probeWanted("shown")) {
        shown = EditorShownProbe::measureOurs(manager, shownTrials);
    }
    EditorShown shownKsnip;
    if (!smoke() && probeWanted("ksnip")) {
        shownKsnip = EditorShownProbe::measureKsnip(shownTrials);
    }

    EditorRepaint repaint;
    if (probeWanted("repaint")) {
        repaint = EditorRepaintProbe::measureOurs(smoke() ? 20 : 200);
    }
    EditorRepaint repaintKsnip;
    if (!smoke() && probeWanted("ksnip_repaint")) {
        // TAVRIN_SCREENSHOT_BENCH_SHOTS=DIR keeps its window after the drag, to check its tools.
        const QString shots = qEnvironmentVariable("TAVRIN_SCREENSHOT_BENCH_SHOTS");
        repaintKsnip = EditorRepaintProbe::measureKsnip(
            200, 200, shots.isEmpty() ? QString() : shots + QStringLiteral("/ksnip-repaint.png"));
    }

    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    std::printf("\nscreens: %lld, desktop %dx%d; overlay figures are medians of %d trials\n",
        qlonglong(QGuiApplication::screens().size()), desktop.width(), desktop.height(), trials);
    if (probeWanted("overlay") && !ours.ok) {
        std::printf("our overlay: %s\n", qPrintable(ours.failure));
    }
    if (!smoke() && probeWanted("flameshot") && !flameshot.ok) {
        std::printf("flameshot: %s\n", qPrintable(flameshot.failure));
    }
    // A failed side prints no figure rather than a zero that reads as fast.
    const auto overlayFigure = [](const char *name, const std::vector<double> &samples) {
        if (!samples.empty()) {
            bench::printHeadline(name, bench::median(samples), "ms");
        }
    };
    // Our side times every trial or none: a run that failed part way prints no figure.
    const std::vector<double> none;
    overlayFigure("overlay_mapped", ours.ok ? ours.mappedMs : none);
    if (!smoke()) {
        overlayFigure("flameshot_overlay_mapped", flameshot.mappedMs);
    }
    overlayFigure("overlay", ours.ok ? ours.drawnMs : none);
    if (!smoke()) {
        overlayFigure("flameshot_overlay", flameshot.drawnMs);
    }
    bench::printHeadline("export_4k_50_annotations", collector.seconds["BM_Export"] * 1e3, "ms");
    bench::printHeadline(
        "hit_test_200_annotations", collector.seconds["BM_HitTest"] * 1e3, "ms", 3);

    // The editor's figures last.
    if (probeWanted("shown") && !shown.ok) {
        std::printf("our editor: %s\n", qPrintable(shown.failure));
    }
    if (!smoke() && !shownKsnip.failure.isEmpty()) {
        std::printf("ksnip: %s; its figure is the median of %d\n", qPrintable(shownKsnip.failure),
            int(shownKsnip.shownMs.size()));
    }
    if (probeWanted("repaint") && !repaint.ok) {
        std::printf("editor repaint: %s\n", qPrintable(repaint.failure));
    }
    if (!smoke() && probeWanted("ksnip_repaint") && !repaintKsnip.ok) {
        std::printf("ksnip repaint: %s\n", qPrintable(repaintKsnip.failure));
    }
    std::printf("editor shown: medians of %d trials from the mouse-up ending the selection; "
                "repaint: %d pointer moves\n",
        shownTrials, int(repaint.moveMs.size()));
    overlayFigure("editor_shown_ms", shown.ok ? shown.shownMs : none);
    if (!smoke()) {
        overlayFigure("editor_shown_ksnip_ms", shownKsnip.shownMs);
        if (shown.ok && !shown.shownMs.empty() && !shownKsnip.shownMs.empty()) {
            bench::printHeadline("editor_shown_ratio",
                bench::median(shown.shownMs) / bench::median(shownKsnip.shownMs), "x", 2);
        }
    }
    if (repaint.ok) {
        bench::printHeadline("arrow_repaint_p50_ms", bench::median(repaint.moveMs), "ms");
        bench::printHeadline("arrow_repaint_p95_ms", bench::percentile(repaint.moveMs, 0.95), "ms");
    }
    if (repaintKsnip.ok) {
        bench::printHeadline(
            "arrow_repaint_ksnip_p50_ms", bench::median(repaintKsnip.moveMs), "ms");
        bench::printHeadline(
            "arrow_repaint_ksnip_p95_ms", bench::percentile(repaintKsnip.moveMs, 0.95), "ms");
        if (repaint.ok) {
            bench::printHeadline("arrow_repaint_ratio",
                bench::median(repaint.moveMs) / bench::median(repaintKsnip.moveMs), "x", 2);
        }
    }
    QDir(qEnvironmentVariable("TAVRIN_ROOT")).removeRecursively();
    return (ours.ok || !probeWanted("overlay")) && (shown.ok || !probeWanted("shown")) ? 0 : 1;
}
