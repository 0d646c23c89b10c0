// Claims the single instance, says whether it won, and holds the claim until its input closes.
// With "--tell COMMAND" it only hands COMMAND to the running instance and says whether it
// could ("told" or "not told").
#include "app/shell/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance;
    if (argc == 3 && std::strcmp(argv[1], "--tell") == 0) {
        const bool told = instance.tellRunningInstance(QByteArray(argv[2]));
        std::printf("%s\n", told ? "told" : "not told");
        return 0;
    }
    const bool claimed = instance.claim();
    std::printf("%s\n", claimed ? "claimed" : "not claimed");
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) { }
    return 0;
}
