#include "app/ai/APIKeyStore.h"

#ifdef TAVRIN_AI_HAVE_KEYRING
#include "platform/secrets/Keychain.h"

std::optional<QString> KeyringAPIKeyStore::read(const QString &service, const QString &account)
{
    return Keychain::read(service, account);
}

void KeyringAPIKeyStore::write(
    const QString &service, const QString &account, const QString &secret)
{
    Keychain::write(service, account, secret);
}

void KeyringAPIKeyStore::remove(const QString &service, const QString &account)
{
    Keychain::remove(service, account);
}
#else
#include <stdexcept>

namespace {
[[noreturn]] void unavailable()
{
    throw std::runtime_error("this build has no keyring support");
}
} // namespace

std::optional<QString> KeyringAPIKeyStore::read(const QString &, const QString &)
{
    unavailable();
}

void KeyringAPIKeyStore::write(const QString &, const QString &, const QString &)
{
    unavailable();
}

void KeyringAPIKeyStore::remove(const QString &, const QString &)
{
    unavailable();
}
#endif
