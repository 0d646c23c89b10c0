// paste_soak [N]: N dictation pastes (default 1000), alternately into a Qt text field and a
// stock xterm, each starting from a clipboard that another application holds with text, HTML
// and PNG. Counts the pastes that arrived whole and the clipboards that came back byte for
// byte, and measures the local overhead: the time from the call to the restore, beyond the
// 0.1 s + 0.5 s that the paste waits on purpose.
#include "app/dictation/PasteManager.h"
#include "app/dictation/PasteQueue.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"
#include "tests/support/lib/XtermProcess.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double plannedDelayMs = 600.0;
constexpr double keysDelayMs = 100.0;

TextFieldProcess::Formats usersClipboard()
{
    QImage image(64, 48, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgba(x * 4, y * 5, (x ^ y) * 3, 200));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{QStringLiteral("text/plain"), QByteArrayLiteral("the user's own text")},
        {QStringLiteral("text/html"), QByteArrayLiteral("<p>the <b>user's</b> own text</p>")},
        {QStringLiteral("image/png"), png}};
}

bool sameFormats(
    const std::optional<TextFieldProcess::Formats> &dump, const TextFieldProcess::Formats &expected)
{
    if (!dump) {
        return false;
    }
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (dump->value(it.key()) != it.value()) {
            return false;
        }
    }
    return true;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int total = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    if (!DesktopTools::hasX11Desktop()) {
        std::fprintf(
            stderr, "paste_soak needs an X11 desktop (scripts/desktop-session run -- ...)\n");
        return 2;
    }

    const TextFieldProcess::Formats clipboard = usersClipboard();
    TextFieldProcess owner(
        QStringLiteral(TAVRIN_TEXT_FIELD), {QStringLiteral("--title"), QStringLiteral("owner")});
    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    XtermProcess xterm;
    if (!owner.start() || !field.start() || !xterm.start()) {
        std::fprintf(stderr, "paste_soak: could not start the text field or xterm\n");
        return 2;
    }

    PasteManager manager;
    QElapsedTimer clock;
    clock.start();
    qint64 finishedAt = 0;
    qint64 keysAt = 0;
    QObject::connect(
        &manager, &PasteManager::pasteFinished, [&] { keysAt = clock.nsecsElapsed(); });
    QObject::connect(
        &PasteQueue::shared(), &PasteQueue::idle, [&] { finishedAt = clock.nsecsElapsed(); });

    int correct = 0;
    int restored = 0;
    std::vector<double> overheads;
    std::vector<double> keyOverheads;
    std::vector<double> callTimes;
    for (int i = 0; i < total; ++i) {
        const bool intoXterm = i % 2 == 1;
        const QString text = QStringLiteral("paste %1 ünïcødé").arg(i);
        owner.setClipboard(clipboard);
        if (intoXterm) {
            DesktopTools::activate(xterm.windowId());
        } else {
            field.setText(QString());
            DesktopTools::activate(field.windowId());
        }
        const int before = int(xterm.received().size());

        finishedAt = 0;
        keysAt = 0;
        const qint64 start = clock.nsecsElapsed();
        if (!manager.pasteText(text)) {
            std::fprintf(stderr, "paste_soak: synthetic keys are not available\n");
            return 2;
        }
        callTimes.push_back(double(clock.nsecsElapsed() - start) / 1e6);
        waitUntil([&] { return finishedAt != 0; }, 10000);
        if (finishedAt) {
            overheads.push_back(double(finishedAt - start) / 1e6 - plannedDelayMs);
        }
        if (keysAt) {
            keyOverheads.push_back(double(keysAt - start) / 1e6 - keysDelayMs);
        }

        const bool arrived = intoXterm
            ? waitUntil([&] { return xterm.received().mid(before) == text; }, 3000)
            : field.waitForText(text, 3000);
        correct += arrived ? 1 : 0;
        bool back = false;
        waitUntil([&] { return back = sameFormats(owner.dumpClipboard(), clipboard); }, 3000);
        restored += back ? 1 : 0;
        if (!arrived || !back) {
            std::fprintf(stderr, "paste %d into %s: %s%s\n", i,
                intoXterm ? "xterm" : "the Qt field", arrived ? "" : "text missing ",
                back ? "" : "clipboard not restored");
        }
    }

    // Where the overhead goes: up to the keys (snapshot, target lookup, key events) and after.
    say(QStringLiteral("the call (saving the clipboard): median %1 ms, p99 %2 ms")
            .arg(percentile(callTimes, 0.5), 0, 'f', 1)
            .arg(percentile(callTimes, 0.99), 0, 'f', 1));
    say(QStringLiteral("to the keys: median %1 ms, p99 %2 ms")
            .arg(percentile(keyOverheads, 0.5), 0, 'f', 1)
            .arg(percentile(keyOverheads, 0.99), 0, 'f', 1));
    say(QStringLiteral("correct pastes: %1/%2 pastes").arg(correct).arg(total));
    say(QStringLiteral("restored clipboards: %1/%2 clipboards").arg(restored).arg(total));
    say(QStringLiteral("overhead median: %1 ms").arg(percentile(overheads, 0.5), 0, 'f', 1));
    say(QStringLiteral("overhead p99: %1 ms").arg(percentile(overheads, 0.99), 0, 'f', 1));
    return correct == total && restored == total ? 0 : 1;
}
