/*
 * Learns about another process from outside by running xdotool and pactl and parsing what they
 * print. visible() takes a new snapshot on every call, and the wait functions poll such snapshots
 * through waitUntil() until some window, or no window, meets a condition. A tool that gives no
 * output reads as no windows or no streams, so the waits for absence also hold once the process
 * has gone.
 */
#include "tests/e2e/AppWindows.h"

#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

namespace AppWindows {
namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Failing to start, crashing or taking over ten seconds gives empty output. The exit code is
    // not looked at, so a search that exits non-zero for want of a match is just an empty list.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
        return {};
    }
    return process.readAllStandardOutput();
}

bool anyWindow(qint64 pid, const std::function<bool(const Window &)> &matches)
{
    for (const Window &window : visible(pid)) {
        if (matches(window)) {
            return true;
        }
    }
    return false;
}

bool isOverlay(const Window &window)
{
    // Compares the size alone, not the position. Qt's geometry is in device-independent pixels and
    // xdotool's in real ones, so they agree at a scale factor of 1.
    return window.size == QGuiApplication::primaryScreen()->geometry().size();
}

} // namespace

QList<Window> visible(qint64 pid)
{
    QList<Window> windows;
    const QByteArray ids = run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
            QString::number(pid)});
    for (const QByteArray &line : ids.split('\n')) {
        Window window;
        window.id = line.trimmed().toUInt();
        // toUInt() gives 0 for text that is no number, which covers the empty piece after the last
        // newline.
        if (window.id == 0) {
            continue;
        }
        const QString id = QString::number(window.id);
        // Title and size come from separate runs after the search. A window closed in between can
        // stay in the list with an empty title and the invalid size -1 by -1.
        window.title = QString::fromUtf8(
            run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed());
        const QByteArray geometry = run(QStringLiteral("xdotool"),
            {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        for (const QByteArray &field : geometry.split('\n')) {
            if (field.startsWith("WIDTH=")) {
                window.size.setWidth(field.mid(6).toInt());
            } else if (field.startsWith("HEIGHT=")) {
                window.size.setHeight(field.mid(7).toInt());
            }
        }
        windows.append(window);
    }
    return windows;
}

bool waitForTitle(qint64 pid, const QString &title, int timeoutMs)
{
    return waitUntil(
        [&] { return anyWindow(pid, [&](const Window &w) { return w.title == title; }); },
        timeoutMs);
}

bool waitForNoTitle(qint64 pid, const QString &title, int timeoutMs)
{
    // Holds at once when the window was not there to begin with, so wait for it to appear before
    // waiting for it to go.
    return waitUntil(
        [&] { return !anyWindow(pid, [&](const Window &w) { return w.title == title; }); },
        timeoutMs);
}

bool waitForOverlay(qint64 pid, int timeoutMs)
{
    return waitUntil([&] { return anyWindow(pid, isOverlay); }, timeoutMs);
}

bool waitForNoOverlay(qint64 pid, int timeoutMs)
{
    return waitUntil([&] { return !anyWindow(pid, isOverlay); }, timeoutMs);
}

bool waitForNotes(qint64 pid, int timeoutMs)
{
    return waitUntil(
        [&] {
            return anyWindow(pid, [](const Window &w) {
                return w.title == QLatin1String("Notes") || w.title == QLatin1String("Untitled");
            });
        },
        timeoutMs);
}

int recordingStreams(qint64 pid)
{
    // The session's own remapped microphone has a stream too: only the app's count.
    const QByteArray out
        = run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    // The closing quote belongs to the pattern: without it process 12 would also count the streams
    // of process 123.
    const QByteArray own = "application.process.id = \"" + QByteArray::number(pid) + '"';
    return int(out.count(own));
}

QString describe(qint64 pid)
{
    QString text;
    // A snapshot of its own, so it can differ from the one a failed wait saw last.
    for (const Window &window : visible(pid)) {
        text += QStringLiteral("%1 '%2' %3x%4\n")
                    .arg(window.id)
                    .arg(window.title)
                    .arg(window.size.width())
                    .arg(window.size.height());
    }
    return text.isEmpty() ? QStringLiteral("(no window mapped)") : text;
}

} // namespace AppWindows
