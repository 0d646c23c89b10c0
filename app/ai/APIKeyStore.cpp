#include "app/ai/APIKeyStore.h"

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
