#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// A generic password in the desktop's keyring (Secret Service), found by service and account.
// There is no plain-text fallback: without a keyring every call fails with a KeychainError.
//
// Calls block the calling thread until the keyring answers, at most timeoutMs() (a locked
// keyring may put up an unlock prompt; the call gives up and dismisses it then). An unlocked
// keyring answers in milliseconds, so short calls from the main thread are fine. Any thread may
// call: each call waits on a private GLib main context, never on the thread's event loop.
class KeychainError : public std::runtime_error
{
public:
    enum class Kind {
        NoKeyring, // no Secret Service on the session bus
        Locked, // the keyring is locked and could not be unlocked
        Denied, // the user or the service refused
        InvalidData, // stored bytes are not UTF-8 text, or the text has no UTF-8 form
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

// How long one call waits for the keyring (default 10 s).
int timeoutMs();
void setTimeoutMs(int milliseconds);
} // namespace Keychain
