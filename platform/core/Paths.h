#pragma once

#include <QString>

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
// Creates the folder (and parents) when missing; returns false when it cannot.
bool ensureDir(const QString &path);
// True when path, after resolving links, is inside folder (also resolved).
bool isInside(const QString &path, const QString &folder);
} // namespace Paths
