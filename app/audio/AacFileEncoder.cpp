#include "app/audio/AacFileEncoder.h"

#include "app/audio/FFmpegLibrary.h"
#include "platform/core/Log.h"

#include <QFile>

#include <cstring>

namespace {
// The steps that write the file, where a full disk or a read-only folder shows.
bool writesTheFile(const char *step)
{
    for (const char *name : {"open", "header", "write", "trailer"}) {
        if (std::strcmp(step, name) == 0) {
            return true;
        }
    }
    return false;
}
} // namespace

AacFileEncoder::AacFileEncoder(const FFmpegLibrary *library) : av(library)
{
}

AacFileEncoder::~AacFileEncoder()
{
    release();
}

QString AacFileEncoder::describe(const char *step, int status) const
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av->av_strerror(status, text, sizeof text);
    const QString detail
        = QStringLiteral("AAC encoder: %1: %2").arg(QLatin1String(step), QString::fromUtf8(text));
    // FFmpeg's own codes are tags far beyond the range of errno values.
    const int systemError = AVUNERROR(status);
    if (writesTheFile(step) && systemError > 0 && systemError < 4096) {
        Log::line(QStringLiteral("❌ ") + detail);
        return qt_error_string(systemError);
    }
    return fail(detail);
}

QString AacFileEncoder::fail(const QString &detail)
{
    Log::line(QStringLiteral("❌ ") + detail);
    return encoderFailedText;
}

void AacFileEncoder::release()
{
    if (!av || !av->isLoaded()) {
        return;
    }
    av->av_packet_free(&packet);
    av->av_frame_free(&frame);
    av->avcodec_free_context(&codec);
    if (container) {
        if (container->pb) {
            av->avio_closep(&container->pb);
        }
        av->avformat_free_context(container);
        container = nullptr;
    }
}

bool AacFileEncoder::open(const QString &path, QString *error)
{
    if (!av) {
        av = &FFmpegLibrary::shared();
    }
    if (!av->isLoaded()) {
        Log::line(QStringLiteral("❌ AAC encoder: FFmpeg not available: ") + av->failure());
        *error = unavailableText;
        return false;
    }
    const QByteArray file = QFile::encodeName(path);
    // "ipod" is the mp4 muxer with the M4A brand.
    int status = av->avformat_alloc_output_context2(&container, nullptr, "ipod", file.constData());
    if (status < 0 || !container) {
        *error = describe("container", status);
        return false;
    }
    const AVCodec *aac = av->avcodec_find_encoder_by_name("aac");
    if (!aac) {
        *error = fail(QStringLiteral("AAC encoder: not available"));
        return false;
    }
    codec = av->avcodec_alloc_context3(aac);
    if (!codec) {
        *error = fail(QStringLiteral("AAC encoder: out of memory"));
        return false;
    }
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = sourceRate;
    av->av_channel_layout_default(&codec->ch_layout, 1);
    codec->time_base = AVRational {1, sourceRate};
    if (container->oformat->flags & AVFMT_GLOBALHEADER) {
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if ((status = av->avcodec_open2(codec, aac, nullptr)) < 0) {
        *error = describe("codec", status);
        return false;
    }
    stream = av->avformat_new_stream(container, nullptr);
    if (!stream) {
        *error = fail(QStringLiteral("AAC encoder: no stream"));
        return false;
    }
    stream->time_base = AVRational {1, sourceRate};
    if ((status = av->avcodec_parameters_from_context(stream->codecpar, codec)) < 0) {
        *error = describe("parameters", status);
        return false;
    }
    if ((status = av->avio_open(&container->pb, file.constData(), AVIO_FLAG_WRITE)) < 0) {
        *error = describe("open", status);
        return false;
    }
    if ((status = av->avformat_write_header(container, nullptr)) < 0) {
        *error = describe("header", status);
        return false;
    }
    headerWritten = true;
    frame = av->av_frame_alloc();
    packet = av->av_packet_alloc();
    if (!frame || !packet) {
        *error = fail(QStringLiteral("AAC encoder: out of memory"));
        return false;
    }
    frame->format = codec->sample_fmt;
    frame->sample_rate = sourceRate;
    av->av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    frame->nb_samples = codec->frame_size;
    if ((status = av->av_frame_get_buffer(frame, 0)) < 0) {
        *error = describe("frame", status);
        return false;
    }
    return true;
}

bool AacFileEncoder::encodeFrame(bool last, QString *error)
{
    const int size = codec->frame_size;
    const int count = last ? static_cast<int>(pending.size()) : size;
    if (count > 0) {
        int status = av->av_frame_make_writable(frame);
        if (status < 0) {
            *error = describe("frame", status);
            return false;
        }
        frame->nb_samples = count;
        std::memcpy(frame->data[0], pending.data(), sizeof(float) * static_cast<size_t>(count));
        frame->pts = samplesSent;
        samplesSent += count;
        pending.erase(pending.begin(), pending.begin() + count);
        if ((status = av->avcodec_send_frame(codec, frame)) < 0) {
            *error = describe("encode", status);
            return false;
        }
        if (!drainPackets(error)) {
            return false;
        }
    }
    if (last) {
        const int status = av->avcodec_send_frame(codec, nullptr);
        if (status < 0) {
            *error = describe("flush", status);
            return false;
        }
        return drainPackets(error);
    }
    return true;
}

bool AacFileEncoder::drainPackets(QString *error)
{
    for (;;) {
        int status = av->avcodec_receive_packet(codec, packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
            return true;
        }
        if (status < 0) {
            *error = describe("encode", status);
            return false;
        }
        av->av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        status = av->av_interleaved_write_frame(container, packet);
        if (status < 0) {
            *error = describe("write", status);
            return false;
        }
    }
}

bool AacFileEncoder::write(const float *samples, qint64 count, QString *error)
{
    if (!headerWritten) {
        *error = fail(QStringLiteral("AAC encoder: not open"));
        return false;
    }
    pending.insert(pending.end(), samples, samples + count);
    while (static_cast<int>(pending.size()) >= codec->frame_size) {
        if (!encodeFrame(false, error)) {
            return false;
        }
    }
    return true;
}

bool AacFileEncoder::finish(QString *error)
{
    if (!headerWritten) {
        *error = fail(QStringLiteral("AAC encoder: not open"));
        return false;
    }
    if (!encodeFrame(true, error)) {
        return false;
    }
    const int status = av->av_write_trailer(container);
    headerWritten = false;
    if (status < 0) {
        *error = describe("trailer", status);
        return false;
    }
    if (container->pb && container->pb->error < 0) {
        *error = describe("write", container->pb->error);
        return false;
    }
    release();
    return true;
}
