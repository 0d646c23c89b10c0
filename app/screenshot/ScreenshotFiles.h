#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The PNG files that copies and drags hand to other applications. They live in a private folder
// of the user's cache (mode 0700), are created 0600 and never replace an existing file, and
// outlive the editor so that other apps can paste them later; files older than a day are pruned.
namespace ScreenshotFiles {
// Paths::cacheDir() + "/screenshots"
QString directory();
// Creates the folder 0700 when missing; refuses a link or a folder of another user.
bool ensureDirectory(QString *error = nullptr);
// "Screenshot-" + seconds since 1970 with their fraction (shortest form that reads back) + ".png"
QString copyFileName(double secondsSince1970);
// "Screenshot-" + whole seconds since 1970 + ".png"
QString dragFileName(qint64 secondsSince1970);
// "Kept-Screenshot-" + whole seconds since 1970 + ".png": an annotated capture saved when the
// app quit over its editor. Pruning leaves these alone: they are the user's work.
QString keptFileName(qint64 secondsSince1970);
// Writes the bytes to a new file of that name in the folder; a name that exists gets "-2",
// "-3", … before ".png". Returns the file's path, or none with the reason in error.
std::optional<QString> writeNewFile(
    const QString &fileName, const QByteArray &bytes, QString *error = nullptr);
// Removes our files older than maxAgeSeconds; returns how many went.
int pruneOlderThan(qint64 maxAgeSeconds = 24 * 60 * 60);

// PNG bytes of the image at zlib's default compression (PngEncoder); empty on failure.
QByteArray encodePng(const QImage &image);
} // namespace ScreenshotFiles
