#pragma once

#include <QString>
#include <QStringList>

// Where Tavrin keeps its files. With TAVRIN_ROOT set (tests), everything lives under that folder.
namespace Paths {
// $XDG_CONFIG_HOME/Zundra — settings.json
QString configDir();
// $XDG_DATA_HOME/Zundra — the other platform's Application Support folder
QString dataDir();
// $XDG_CACHE_HOME/Zundra
QString cacheDir();
// The user's Documents folder
QString documentsDir();
// Documents/Recordings
QString recordingsDir();
// Read-only resources installed with the app (sounds, data files): TAVRIN_RESOURCES, then
// <executable>/../share/tavrin, then the source tree's app/resources.
QString resourcesDir();
// The folders that hold only the program's own files: config, data, cache and recordings.
QStringList privateDirs();
// Creates the folder (and parents) when missing; returns false when it cannot. Inside one of
// privateDirs() what it creates is 0700 (see PrivateFiles); elsewhere the umask rules.
bool ensureDir(const QString &path);
// True when path, after resolving links, is inside folder (also resolved).
bool isInside(const QString &path, const QString &folder);
} // namespace Paths
