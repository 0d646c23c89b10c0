#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

// XDG data folders in a temporary directory: a user folder ($XDG_DATA_HOME) and two system
// folders ($XDG_DATA_DIRS), installed in the environment for the fixture's life.
class DesktopEntryFixture
{
public:
    DesktopEntryFixture();
    ~DesktopEntryFixture();
    DesktopEntryFixture(const DesktopEntryFixture &) = delete;
    DesktopEntryFixture &operator=(const DesktopEntryFixture &) = delete;

    QString root() const { return dir.path(); }
    // <root>/user/applications, <root>/system1/applications, <root>/system2/applications
    QString userApplications() const;
    QString systemApplications(int which) const;

    // Writes folder/relativePath (creating folders) and returns its path.
    static QString write(
        const QString &folder, const QString &relativePath, const QByteArray &contents);
    // A minimal valid application entry with extra lines appended.
    static QByteArray entry(const QString &name, const QByteArray &extra = {});

private:
    QTemporaryDir dir;
    std::map<QByteArray, std::optional<QByteArray>> saved;
};
