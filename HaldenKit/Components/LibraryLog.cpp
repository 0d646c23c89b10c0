/*
 * Hands each line to one process-wide handler or, while that is empty, writes it to stdout as
 * UTF-8.
 */
#include "HaldenKit/Components/LibraryLog.h"

#include <cstdio>

namespace {

HUI::LogHandler &handler()
{
    // Built on first use, so logging works even during static initialisation.
    static HUI::LogHandler current;
    return current;
}

} // namespace

void HUI::setLogHandler(LogHandler newHandler)
{
    handler() = std::move(newHandler);
}

void HUI::logLine(const QString &line)
{
    if (handler()) {
        handler()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
