#include "tests/support/lib/SecretTool.h"

#include "tests/support/lib/CommandTool.h"

namespace SecretTool {

std::optional<QString> lookup(const QString &service, const QString &account)
{
    QByteArray found;
    if (!CommandTool::run(QStringLiteral("secret-tool"),
            {QStringLiteral("lookup"), QStringLiteral("service"), service,
                QStringLiteral("account"), account},
            {}, &found)) {
        return std::nullopt;
    }
    return QString::fromUtf8(found);
}

bool store(
    const QString &service, const QString &account, const QByteArray &secret, const QString &label)
{
    return CommandTool::run(QStringLiteral("secret-tool"),
        {QStringLiteral("store"), QStringLiteral("--label=") + label, QStringLiteral("service"),
            service, QStringLiteral("account"), account},
        secret);
}

bool clear(const QString &service, const QString &account)
{
    return CommandTool::run(QStringLiteral("secret-tool"),
        {QStringLiteral("clear"), QStringLiteral("service"), service, QStringLiteral("account"),
            account});
}

} // namespace SecretTool
