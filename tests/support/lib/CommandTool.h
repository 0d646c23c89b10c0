#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Command-line tools of the private desktop session (secret-tool, espeak-ng, xclip, paplay …).
namespace CommandTool {

// Runs the program with input on its standard input; true when it exits normally with status 0
// within 30 s. output, when given, receives what it wrote to standard output.
bool run(const QString &program, const QStringList &args, const QByteArray &input = {},
    QByteArray *output = nullptr);

} // namespace CommandTool
