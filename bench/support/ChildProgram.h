#pragma once

// A program a benchmark times from outside: started with an environment of its own, its
// standard output read for the lines that say it is ready, stopped (terminated, then killed) at
// the end. Header-only so that bench_support itself needs no Qt; users link Qt6::Core.
//
//   bench::ChildProgram tavrin;
//   if (!tavrin.start(path, {}, env) || !tavrin.waitForLine("Status item shown", 30000)) ...

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace bench {

class ChildProgram
{
public:
    ChildProgram() = default;
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;
    ~ChildProgram() { stop(); }

    bool start(
        const QString &executable, const QStringList &arguments, const QProcessEnvironment &env)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(executable, arguments);
        return process.waitForStarted(10000);
    }
    // The first whole line of standard output holding the fragment, once it came; the output
    // up to it is used up.
    std::optional<QString> waitForLine(const char *fragment, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && process.state() == QProcess::Running) {
            process.waitForReadyRead(20);
            drain();
            const qsizetype at = output.indexOf(fragment);
            const qsizetype end = at < 0 ? -1 : output.indexOf('\n', at);
            if (end >= 0) {
                const qsizetype begin = output.lastIndexOf('\n', at) + 1;
                const QString line = QString::fromUtf8(output.mid(begin, end - begin));
                output.remove(0, end + 1);
                return line;
            }
        }
        return std::nullopt;
    }
    // Keeps the pipes from filling while the program is being timed.
    void drain()
    {
        output += process.readAllStandardOutput();
        process.readAllStandardError();
    }
    // Waits up to ms for more output and reads it: a wait that does not read leaves a program
    // that logs much stopped at its next line once the pipe is full.
    void readFor(int ms)
    {
        process.waitForReadyRead(ms);
        drain();
    }
    uint32_t pid() const { return uint32_t(process.processId()); }
    void stop()
    {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        if (!process.waitForFinished(8000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

private:
    QProcess process;
    QByteArray output;
};

} // namespace bench
