/*
 * Works out the program's folders from the environment at each call and caches nothing, so a
 * changed variable counts from the next call on. The config, data and cache folders follow one
 * pattern: the root override wins, otherwise an XDG base is used, and the app folder name is
 * added. The path functions only compute names; ensureDir is the one that creates folders, and it
 * uses the list of private folders to choose between owner-only permissions and the umask.
 */
#include "platform/core/Paths.h"

#include "platform/core/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString appFolder = QStringLiteral("Zundra");

QString rootOverride()
{
    return qEnvironmentVariable("TAVRIN_ROOT");
}

// A relative value counts as unset: XDG_CACHE_HOME=tmp with home /home/u gives /home/u/.cache.
QString xdg(const char *variable, const QString &fallbackUnderHome)
{
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
    }
    return base;
}
} // namespace

QString Paths::configDir()
{
    if (const QString root = rootOverride(); !root.isEmpty()) {
        return root + QStringLiteral("/config/") + appFolder;
    }
    return xdg("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') + appFolder;
}

QString Paths::dataDir()
{
    if (const QString root = rootOverride(); !root.isEmpty()) {
        return root + QStringLiteral("/data/") + appFolder;
    }
    return xdg("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1Char('/') + appFolder;
}

QString Paths::cacheDir()
{
    if (const QString root = rootOverride(); !root.isEmpty()) {
        return root + QStringLiteral("/cache/") + appFolder;
    }
    return xdg("XDG_CACHE_HOME", QStringLiteral(".cache")) + QLatin1Char('/') + appFolder;
}

QString Paths::documentsDir()
{
    if (const QString root = rootOverride(); !root.isEmpty()) {
        return root + QStringLiteral("/Documents");
    }
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : docs;
}

QString Paths::recordingsDir()
{
    return documentsDir() + QStringLiteral("/Recordings");
}

QString Paths::resourcesDir()
{
    if (const QString env = qEnvironmentVariable("TAVRIN_RESOURCES"); !env.isEmpty()) {
        return env;
    }
    // applicationDirPath() needs the application object; before that exists the search goes
    // straight to the source tree.
    if (QCoreApplication::instance()) {
        const QString installed
            = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tavrin");
        if (QFileInfo::exists(installed)) {
            return QDir::cleanPath(installed);
        }
    }
    return QStringLiteral(TAVRIN_SOURCE_RESOURCES);
}

QStringList Paths::privateDirs()
{
    return {configDir(), dataDir(), cacheDir(), recordingsDir()};
}

bool Paths::ensureDir(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (const QString &own : privateDirs()) {
        const QString root = QDir::cleanPath(own);
        // The added slash keeps neighbours out: /d/Zundra2 starts with /d/Zundra but is not below
        // it. This compares cleaned text and resolves no links.
        if (clean == root || clean.startsWith(root + QLatin1Char('/'))) {
            // Above the program's folder the user's own rules hold; from it down, the user's alone.
            return QDir().mkpath(QFileInfo(root).absolutePath()) && PrivateFiles::ensureDir(clean);
        }
    }
    return QDir().mkpath(clean);
}

bool Paths::isInside(const QString &path, const QString &folder)
{
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty()) {
        // Not existing yet: resolve the parent and keep the name.
        const QFileInfo info(path);
        // Only the last part may be missing: when the parent does not exist either, the answer is
        // false.
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (parent.isEmpty()) {
            return false;
        }
        resolved = parent + QLatin1Char('/') + info.fileName();
    }
    // Without this check the prefix below would be just "/", which every absolute path starts
    // with.
    if (resolvedFolder.isEmpty()) {
        return false;
    }
    // The folder itself does not count as inside itself, because the slash must follow.
    return resolved.startsWith(resolvedFolder + QLatin1Char('/'));
}
