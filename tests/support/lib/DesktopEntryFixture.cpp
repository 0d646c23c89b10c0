#include "DesktopEntryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DesktopEntryFixture::DesktopEntryFixture()
{
    for (const QByteArray &name : {QByteArray("XDG_DATA_HOME"), QByteArray("XDG_DATA_DIRS"),
             QByteArray("XDG_CURRENT_DESKTOP")}) {
        saved[name] = qEnvironmentVariableIsSet(name.constData())
            ? std::optional<QByteArray>(qgetenv(name.constData()))
            : std::nullopt;
    }
    QDir(dir.path()).mkpath(QStringLiteral("user/applications"));
    QDir(dir.path()).mkpath(QStringLiteral("system1/applications"));
    QDir(dir.path()).mkpath(QStringLiteral("system2/applications"));
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/user")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS",
        (dir.path() + QStringLiteral("/system1:") + dir.path() + QStringLiteral("/system2"))
            .toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

DesktopEntryFixture::~DesktopEntryFixture()
{
    for (const auto &[name, value] : saved) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
}

QString DesktopEntryFixture::userApplications() const
{
    return dir.path() + QStringLiteral("/user/applications");
}

QString DesktopEntryFixture::systemApplications(int which) const
{
    return dir.path() + QStringLiteral("/system%1/applications").arg(which);
}

QString DesktopEntryFixture::write(
    const QString &folder, const QString &relativePath, const QByteArray &contents)
{
    const QString path = folder + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(contents);
    }
    return path;
}

QByteArray DesktopEntryFixture::entry(const QString &name, const QByteArray &extra)
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name.toUtf8()
        + QByteArray("\nExec=true\nIcon=application-x-executable\n") + extra;
}
