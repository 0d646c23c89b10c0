#pragma once

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

// Every FFmpeg function the AAC encoder calls, with the library that exports it.
#define TAVRIN_FFMPEG_FUNCTIONS(X)                                                                 \
    X(util, av_strerror)                                                                           \
    X(util, av_frame_alloc)                                                                        \
    X(util, av_frame_free)                                                                         \
    X(util, av_frame_get_buffer)                                                                   \
    X(util, av_frame_make_writable)                                                                \
    X(util, av_channel_layout_default)                                                             \
    X(util, av_channel_layout_copy)                                                                \
    X(codec, av_packet_alloc)                                                                      \
    X(codec, av_packet_free)                                                                       \
    X(codec, av_packet_rescale_ts)                                                                 \
    X(codec, avcodec_find_encoder_by_name)                                                         \
    X(codec, avcodec_alloc_context3)                                                               \
    X(codec, avcodec_free_context)                                                                 \
    X(codec, avcodec_open2)                                                                        \
    X(codec, avcodec_parameters_from_context)                                                      \
    X(codec, avcodec_send_frame)                                                                   \
    X(codec, avcodec_receive_packet)                                                               \
    X(format, avformat_alloc_output_context2)                                                      \
    X(format, avformat_free_context)                                                               \
    X(format, avformat_new_stream)                                                                 \
    X(format, avformat_write_header)                                                               \
    X(format, av_interleaved_write_frame)                                                          \
    X(format, av_write_trailer)                                                                    \
    X(format, avio_open)                                                                           \
    X(format, avio_closep)

// FFmpeg's codec and container libraries, opened at run time instead of linked: with what they
// depend on they are over a hundred shared libraries, which every start would otherwise load for
// a format (AAC in M4A) most users never record in. Loading takes tens of milliseconds, so it
// belongs on a worker thread. Once loaded the libraries stay until exit, as if linked.
class FFmpegLibrary
{
public:
    struct Files
    {
        QString util;
        QString codec;
        QString format;
    };

    // The sonames of the FFmpeg this is built against ("libavcodec.so.59" and so on).
    static Files installedFiles();
    // The installed libraries, loaded by the first caller in the process.
    static const FFmpegLibrary &shared();

    explicit FFmpegLibrary(const Files &files);
    FFmpegLibrary(const FFmpegLibrary &) = delete;
    FFmpegLibrary &operator=(const FFmpegLibrary &) = delete;

    // False when a library or one of the functions was not found; then no function may be called.
    bool isLoaded() const { return loaded; }
    // What was missing, as the dynamic loader put it.
    QString failure() const { return failureText; }

#define TAVRIN_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    TAVRIN_FFMPEG_FUNCTIONS(TAVRIN_FFMPEG_MEMBER)
#undef TAVRIN_FFMPEG_MEMBER

private:
    bool load(const Files &files);

    bool loaded = false;
    QString failureText;
};
