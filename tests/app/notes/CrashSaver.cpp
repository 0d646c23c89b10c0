#include "CrashHarness.h"

#include <QCoreApplication>

// Saves notes in a loop until it is killed: the far side of the crash-safety test.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        return 2;
    }
    return CrashHarness::childMain(args[1], args[2].toUInt());
}
