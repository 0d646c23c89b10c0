#pragma once

#include <QString>

#include <optional>

// Where AIConfig keeps the API key. Each call throws KeychainError (platform/secrets) on failure.
class APIKeyStore
{
public:
    virtual ~APIKeyStore() = default;
    virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
    virtual void write(const QString &service, const QString &account, const QString &secret) = 0;
    virtual void remove(const QString &service, const QString &account) = 0;
};

// The desktop's keyring (Secret Service), through platform/secrets.
class KeyringAPIKeyStore final : public APIKeyStore
{
public:
    std::optional<QString> read(const QString &service, const QString &account) override;
    void write(const QString &service, const QString &account, const QString &secret) override;
    void remove(const QString &service, const QString &account) override;
};
