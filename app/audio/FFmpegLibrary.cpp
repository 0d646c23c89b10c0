/*
 * Opens the FFmpeg libraries and fills one member pointer for each entry of
 * TAVRIN_FFMPEG_FUNCTIONS, so that list drives the declarations, the lookups and the clearing
 * alike. The constructor does the whole load and its outcome is final for the object: either every
 * pointer is set, or all are null and failureText holds the reason.
 */
#include "app/audio/FFmpegLibrary.h"

#include <QFile>

#include <dlfcn.h>

#include <utility>

namespace {
QString soname(const char *stem, int major)
{
    return QStringLiteral("lib%1.so.%2").arg(QLatin1String(stem)).arg(major);
}

QString loaderError()
{
    // dlerror() forgets its message once it has returned it, so it is called a single time and the
    // text kept.
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}
} // namespace

FFmpegLibrary::Files FFmpegLibrary::installedFiles()
{
    return {soname("avutil", LIBAVUTIL_VERSION_MAJOR), soname("avcodec", LIBAVCODEC_VERSION_MAJOR),
        soname("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

const FFmpegLibrary &FFmpegLibrary::shared()
{
    // A local static is initialised once even when threads arrive together: the others wait for
    // the load, and a failed load is not tried again.
    static const FFmpegLibrary library(installedFiles());
    return library;
}

FFmpegLibrary::FFmpegLibrary(const Files &files)
{
    loaded = load(files);
    if (!loaded) {
#define TAVRIN_FFMPEG_CLEAR(library, name) name = nullptr;
        // A lookup that fails halfway leaves the earlier pointers set; this resets them all.
        TAVRIN_FFMPEG_FUNCTIONS(TAVRIN_FFMPEG_CLEAR)
#undef TAVRIN_FFMPEG_CLEAR
    }
}

bool FFmpegLibrary::load(const Files &files)
{
    // In dependency order, so each finds the one before it already mapped.
    struct Handles
    {
        void *util = nullptr;
        void *codec = nullptr;
        void *format = nullptr;
    } handles;
    const std::pair<void **, const QString *> order[] = {{&handles.util, &files.util},
        {&handles.codec, &files.codec}, {&handles.format, &files.format}};
    for (const auto &[handle, file] : order) {
        *handle = dlopen(QFile::encodeName(*file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!*handle) {
            failureText = loaderError();
            return false;
        }
    }
#define TAVRIN_FFMPEG_RESOLVE(library, name)                                                       \
    name = reinterpret_cast<decltype(name)>(dlsym(handles.library, #name));                        \
    if (!name) {                                                                                   \
        failureText                                                                                \
            = QStringLiteral("%1 not found in %2").arg(QLatin1String(#name), files.library);       \
        return false;                                                                              \
    }
    TAVRIN_FFMPEG_FUNCTIONS(TAVRIN_FFMPEG_RESOLVE)
#undef TAVRIN_FFMPEG_RESOLVE
    return true;
}
