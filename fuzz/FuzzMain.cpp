// libFuzzer's entry points for a program holding one registered target.
#include "FuzzSupport.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {
fuzz::Target target = nullptr;

// Warnings about odd input are expected by the million and would cost more than the input;
// a fatal message still ends the run.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quietMessages);
    fuzz::scratchRoot();
    // Some decoders reach Qt's event machinery (timers, queued signals, worker threads).
    static QCoreApplication app(*argc, *argv);
    if (fuzz::targets().size() != 1) {
        std::fprintf(stderr, "a fuzzer links exactly one target, this one has %zu\n",
            fuzz::targets().size());
        std::abort();
    }
    target = fuzz::targets().begin()->second;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    target(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
