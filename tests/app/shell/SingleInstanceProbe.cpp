// Claims the single instance, says whether it won, and holds the claim until its input closes.
#include "app/shell/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance;
    const bool claimed = instance.claim();
    std::printf("%s\n", claimed ? "claimed" : "not claimed");
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) { }
    return 0;
}
