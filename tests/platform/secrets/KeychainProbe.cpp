// Runs one keyring call in a process of its own, so a test can point it at another session bus
// (libsecret and GDBus keep the first bus of a process for its whole life).
//   keychain_probe read|write|remove SERVICE ACCOUNT [TIMEOUT_MS]   (write takes the secret on
//   stdin)
// Prints "ok", "value <length>", "none" or "error <Kind>: <message>"; never the secret itself.
#include "platform/secrets/Keychain.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
const char *kindName(KeychainError::Kind kind)
{
    switch (kind) {
    case KeychainError::Kind::NoKeyring:
        return "NoKeyring";
    case KeychainError::Kind::Locked:
        return "Locked";
    case KeychainError::Kind::Denied:
        return "Denied";
    case KeychainError::Kind::InvalidData:
        return "InvalidData";
    case KeychainError::Kind::Other:
        return "Other";
    }
    return "?";
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s read|write|remove SERVICE ACCOUNT [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    if (argc == 5) {
        Keychain::setTimeoutMs(std::atoi(argv[4]));
    }
    const std::string operation = argv[1];
    const QString service = QString::fromLocal8Bit(argv[2]);
    const QString account = QString::fromLocal8Bit(argv[3]);
    try {
        if (operation == "read") {
            const std::optional<QString> value = Keychain::read(service, account);
            std::printf(value ? "value %lld\n" : "none\n",
                value ? static_cast<long long>(value->size()) : 0LL);
        } else if (operation == "write") {
            std::string secret(
                (std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
            Keychain::write(service, account, QString::fromStdString(secret));
            std::printf("ok\n");
        } else if (operation == "remove") {
            Keychain::remove(service, account);
            std::printf("ok\n");
        } else {
            return 2;
        }
    } catch (const KeychainError &error) {
        std::printf("error %s: %s\n", kindName(error.kind()), error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
