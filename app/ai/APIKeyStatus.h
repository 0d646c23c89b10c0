#pragma once

#include <QString>

#include <optional>

// What the keyring holds for the AI service, as last read or written: whether a usable key is
// there and how many characters it has, never the key itself, so views can show it without
// asking the keyring (which may sit behind an unlock prompt).
struct APIKeyStatus
{
    enum class State { unknown, absent, present };

    State state = State::unknown;
    // User-perceived characters of the key without its surrounding white space; 0 unless present.
    qsizetype length = 0;

    bool present() const { return state == State::present; }
    bool known() const { return state != State::unknown; }

    // The status of a stored item as the request paths would use it: blank, or holding a
    // control character no request can carry, counts as absent.
    static APIKeyStatus of(const std::optional<QString> &stored);
    static APIKeyStatus unknown() { return {}; }
    // Line breaks and the like would break the Authorization header, and are never in a key.
    static bool holdsControlCharacter(const QString &text);

    friend bool operator==(const APIKeyStatus &, const APIKeyStatus &) = default;
};
