#include "tests/support/lib/TextFieldProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

TextFieldProcess::TextFieldProcess(
    QString program, QStringList extraArgs, QProcessEnvironment environment)
    : program(std::move(program)), extraArgs(std::move(extraArgs))
{
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

TextFieldProcess::~TextFieldProcess()
{
    if (process.state() != QProcess::NotRunning) {
        send("quit");
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
}

void TextFieldProcess::readLines()
{
    pending.append(process.readAllStandardOutput());
    int newline;
    while ((newline = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(newline);
        pending.remove(0, newline + 1);
        if (line.startsWith("text ")) {
            lastText = QString::fromUtf8(QByteArray::fromBase64(line.mid(5)));
        } else if (line.startsWith("ready ")) {
            const QList<QByteArray> parts = line.split(' ');
            window = parts.value(1).toUInt();
            pid = parts.value(2).toLongLong();
        }
        lines.append(line);
    }
}

bool TextFieldProcess::start(int timeoutMs)
{
    process.start(program, extraArgs);
    if (!process.waitForStarted(timeoutMs)) {
        return false;
    }
    return waitUntil([this] { return window != 0; }, timeoutMs);
}

bool TextFieldProcess::waitForText(const QString &expected, int timeoutMs)
{
    return waitUntil([&] { return lastText == expected; }, timeoutMs);
}

void TextFieldProcess::send(const QByteArray &command)
{
    process.write(command + '\n');
}

bool TextFieldProcess::waitForLine(const QByteArray &line, int timeoutMs)
{
    return waitUntil(
        [&] {
            const int i = lines.indexOf(line);
            if (i < 0) {
                return false;
            }
            lines.removeAt(i);
            return true;
        },
        timeoutMs);
}

void TextFieldProcess::setText(const QString &text)
{
    lines.clear();
    send("set-text " + text.toUtf8().toBase64());
    waitForText(text);
}

bool TextFieldProcess::select(int start, int length)
{
    lines.clear();
    send("select " + QByteArray::number(start) + ' ' + QByteArray::number(length));
    return waitForLine("selected", 5000);
}

bool TextFieldProcess::claimPrimary()
{
    lines.clear();
    send("claim-primary");
    return waitForLine("primary-claimed", 5000);
}

bool TextFieldProcess::setPrimary(const QString &text)
{
    lines.clear();
    send("set-primary " + text.toUtf8().toBase64());
    return waitForLine("primary-set", 5000);
}

bool TextFieldProcess::setClipboard(const Formats &formats)
{
    QByteArray command = "set-clipboard";
    for (auto it = formats.constBegin(); it != formats.constEnd(); ++it) {
        command += ' ' + it.key().toLatin1() + '=' + it.value().toBase64();
    }
    lines.clear();
    send(command);
    return waitForLine("clipboard-set", 5000);
}

std::optional<TextFieldProcess::Formats> TextFieldProcess::dumpClipboard(int timeoutMs)
{
    lines.clear();
    send("dump-clipboard");
    if (!waitForLine("clipboard-end", timeoutMs)) {
        return std::nullopt;
    }
    Formats formats;
    bool inside = false;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line == "clipboard-begin") {
            inside = true;
            formats.clear();
        } else if (inside && line.startsWith("format ")) {
            const QList<QByteArray> parts = line.split(' ');
            formats.insert(
                QString::fromLatin1(parts.value(1)), QByteArray::fromBase64(parts.value(2)));
        }
    }
    lines.clear();
    return formats;
}

bool TextFieldProcess::activate()
{
    lines.clear();
    send("activate");
    return waitForLine("activated", 5000);
}
