#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The session keyring's items as secret-tool sees them: what a user would find from a shell,
// independent of the app's own keyring code.
namespace SecretTool {

// The secret stored under service and account, or none when secret-tool finds nothing.
std::optional<QString> lookup(const QString &service, const QString &account);
// Stores the bytes as given, the way a user does from a shell.
bool store(const QString &service, const QString &account, const QByteArray &secret,
    const QString &label = QStringLiteral("Tavrin AI test"));
bool clear(const QString &service, const QString &account);

} // namespace SecretTool
