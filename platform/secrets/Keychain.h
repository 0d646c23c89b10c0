#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// A generic password in the desktop's keyring (Secret Service), found by service and account.
// There is no plain-text fallback: without a keyring every call fails with a KeychainError.
class KeychainError : public std::runtime_error
{
public:
    enum class Kind {
        NoKeyring,  // no Secret Service on the session bus
        Locked,     // the keyring is locked and could not be unlocked
        Denied,     // the user or the service refused
        InvalidData, // stored bytes are not UTF-8 text
        Other,
    };
    KeychainError(Kind kind, const QString &message);
    Kind kind() const { return errorKind; }
    QString message() const { return text; }

private:
    Kind errorKind;
    QString text;
};

namespace Keychain {
// The stored secret, or none when no item exists. Throws KeychainError.
std::optional<QString> read(const QString &service, const QString &account);
// Stores or replaces the secret (one item per service and account). Throws KeychainError.
void write(const QString &service, const QString &account, const QString &secret);
// Removes the item; no item is not an error. Throws KeychainError.
void remove(const QString &service, const QString &account);
} // namespace Keychain
