// What a user of the first-run walkthrough waits for: the window opening (the controller's show
// until the window's first drawing) and Return on a page until the next page is drawn, over the
// welcome page and the three consent pages with the app's own consent checks. The same rounds
// run on Qt's QWizard with four pages of like content, opened and stepped the same way. Keys go
// through XTest; a step ends at the window's next X damage.

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/APIKeyStore.h"
#include "app/onboarding/OnboardingStep.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/services/HotkeyNames.h"
#include "bench/support/BenchFigures.h"
#include "bench/support/DamageProbe.h"
#include "bench/support/DrawnAfterMark.h"
#include "bench/support/XTestInput.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QWizard>

#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

using bench::smoke;

using bench::ms;

// The onboarding's services over a settings file of its own; the consent checks are the app's.
struct Services
{
    Services()
    {
        HotkeyNames::define(shortcuts);
        env.defaults = &defaults;
        env.config = &config;
        env.models = &catalogue;
        env.baseURL = QStringLiteral("http://127.0.0.1:9");
        env.shortcuts = &shortcuts;
        env.openUrl = [](const QUrl &) {};
    }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    NullDesktopBackend backend {QStringLiteral("no hot keys in the benchmark")};
    GlobalShortcutService shortcuts {backend, defaults};
    KeyringAPIKeyStore keyring;
    AIModelService catalogue {defaults, QStringLiteral("http://127.0.0.1:9")};
    AIConfig config {defaults, keyring, &catalogue};
    OnboardingEnvironment env;
};

// Keeps the event loop running until no drawing has come for quietMs.
void settle(bench::DamageProbe &probe, int quietMs = 120)
{
    for (int rounds = 0; rounds < 50; ++rounds) {
        probe.mark();
        const auto until = Clock::now() + std::chrono::milliseconds(quietMs);
        while (Clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (!probe.damageAfterMark()) {
            return;
        }
    }
}

bool waitActive(QWidget *window)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (QApplication::activeWindow() != window && Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return QApplication::activeWindow() == window;
}

// One walkthrough under test: open() builds and shows a fresh window at its first page.
struct Subject
{
    std::function<QWidget *()> open;
    std::function<void()> close;
};

struct Figures
{
    double firstOpenMs = 0;
    std::vector<double> openMs;
    std::vector<double> stepMs;
};

Figures run(Subject &subject, int rounds, int steps)
{
    Figures figures;
    bench::DamageProbe probe;
    bench::XTestInput input;
    if (!probe.ok() || !input.ok()) {
        std::fprintf(stderr, "onboarding_bench needs an X server with DAMAGE and XTEST\n");
        return figures;
    }
    for (int round = 0; round < rounds; ++round) {
        probe.watchNewWindow({.pid = uint32_t(getpid())});
        const auto start = Clock::now();
        probe.mark(start);
        QWidget *window = subject.open();
        if (!probe.waitForWindow(5000)) {
            QCoreApplication::processEvents();
        }
        const auto drawn = bench::drawnAfterMark(probe, 5000);
        if (!drawn) {
            std::fprintf(stderr, "round %d: the window was not drawn\n", round);
            subject.close();
            continue;
        }
        (round == 0 ? figures.firstOpenMs : figures.openMs.emplace_back()) = ms(start, *drawn);
        if (!waitActive(window)) {
            std::fprintf(stderr, "round %d: the window did not become active\n", round);
        }
        settle(probe);
        for (int step = 0; step < steps; ++step) {
            const auto pressed = input.chord({XK_Return}).pressed;
            probe.mark(pressed);
            if (const auto next = bench::drawnAfterMark(probe, 5000)) {
                figures.stepMs.push_back(ms(pressed, *next));
            } else {
                std::fprintf(
                    stderr, "round %d step %d: the next page was not drawn\n", round, step);
            }
            settle(probe);
        }
        subject.close();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return figures;
}

Subject onboarding(Services &services)
{
    OnboardingWindowController::setEnvironment(services.env);
    return {
        [&services] {
            services.defaults.set(OnboardingSteps::currentStepKey, 0);
            OnboardingWindowController::show();
            return static_cast<QWidget *>(OnboardingWindowController::shared().window());
        },
        [] { OnboardingWindowController::shared().close(); },
    };
}

QWizardPage *wizardPage(const QString &title, const QString &text, const QString &status)
{
    auto *page = new QWizardPage;
    page->setTitle(title);
    page->setSubTitle(text);
    auto *column = new QVBoxLayout(page);
    auto *badge = new QLabel(status);
    badge->setStyleSheet(QStringLiteral("QLabel { background: #dafbe1; color: #1a7f37; "
                                        "border-radius: 16px; padding: 6px 12px; }"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto *lines
        = new QLabel(QStringLiteral("1. Tavrin pastes by sending Ctrl+V to the app in front\n"
                                    "2. This needs an X11 session with the XTest extension\n"
                                    "3. On Wayland, log out and choose an X11 (Xorg) session"));
    lines->setWordWrap(true);
    column->addWidget(lines);
    column->addStretch();
    return page;
}

Subject wizard()
{
    auto current = std::make_shared<QWizard *>(nullptr);
    return {
        [current] {
            auto *w = new QWizard;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setWindowTitle(QStringLiteral("Welcome to Tavrin AI"));
            w->setFixedSize(800, 700);
            w->addPage(wizardPage(QStringLiteral("Welcome to Tavrin AI"),
                QStringLiteral("Dictate, ask and capture from any app."),
                QStringLiteral("Tavrin")));
            w->addPage(wizardPage(QStringLiteral("Microphone"),
                QStringLiteral("Tavrin listens through your sound input."),
                QStringLiteral("Granted")));
            w->addPage(wizardPage(QStringLiteral("Automatic paste"),
                QStringLiteral("Dictated text is pasted where you type."),
                QStringLiteral("Granted")));
            w->addPage(wizardPage(QStringLiteral("Screenshots"),
                QStringLiteral("Screenshots read the screen."), QStringLiteral("Granted")));
            w->show();
            w->raise();
            w->activateWindow();
            *current = w;
            return static_cast<QWidget *>(w);
        },
        [current] {
            if (*current) {
                (*current)->close();
                *current = nullptr;
            }
        },
    };
}

// Building each page's widgets alone, without showing them.
void BM_BuildStep(benchmark::State &state)
{
    Services services;
    const auto step = OnboardingStep(state.range(0));
    for (auto _ : state) {
        OnboardingView view(services.env, step);
        benchmark::DoNotOptimize(&view);
    }
}
BENCHMARK(BM_BuildStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = smoke() ? 2 : 20;
    const int steps = 3; // welcome → microphone → paste → screenshots
    Services services;
    Subject ours = onboarding(services);
    const Figures mine = run(ours, rounds, steps);
    // The smoke run in the suite measures ours alone.
    Subject peerSubject = wizard();
    const Figures peer = smoke() ? Figures {} : run(peerSubject, rounds, steps);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    const double openMs = bench::median(mine.openMs);
    const double stepMs = bench::median(mine.stepMs);
    bench::printHeadline("onboarding_first_open_ms", mine.firstOpenMs, "ms");
    bench::printHeadline("onboarding_step_p95_ms", bench::percentile(mine.stepMs, 0.95), "ms");
    if (!smoke()) {
        bench::printHeadline("qwizard_first_open_ms", peer.firstOpenMs, "ms");
        bench::printHeadline("qwizard_open_ms", bench::median(peer.openMs), "ms");
        bench::printHeadline("qwizard_step_ms", bench::median(peer.stepMs), "ms");
        bench::printHeadline("qwizard_step_p95_ms", bench::percentile(peer.stepMs, 0.95), "ms");
        bench::printHeadline(
            "onboarding_open_vs_peer", ratio(openMs, bench::median(peer.openMs)), "x", 2);
        bench::printHeadline(
            "onboarding_step_vs_peer", ratio(stepMs, bench::median(peer.stepMs)), "x", 2);
    }
    bench::printHeadline("onboarding_open_ms", openMs, "ms");
    bench::printHeadline("onboarding_step_ms", stepMs, "ms");
    return mine.stepMs.empty() ? 1 : 0;
}
