#pragma once

#include "app/audio/CompressedAudioEncoder.h"

#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
class FFmpegLibrary;

// AAC in an MPEG-4 audio file (M4A) through FFmpeg's own AAC encoder, mono at 16000 Hz with
// the encoder's default bit rate. FFmpeg is loaded when the first file is opened; without it
// open() fails like any other encoder failure.
class AacFileEncoder : public CompressedAudioEncoder
{
public:
    // Without a library, the process-wide one.
    explicit AacFileEncoder(const FFmpegLibrary *library = nullptr);
    ~AacFileEncoder() override;

    // What a failure says, in words for the recorder bar: a file that cannot be made or
    // written fails in the system's words ("No space left on device"); FFmpeg's own text, and
    // the library paths of a failed load, go to the log only.
    static inline const QString encoderFailedText = QStringLiteral("AAC encoder error");
    static inline const QString unavailableText = QStringLiteral("FFmpeg libraries not found");

    bool open(const QString &path, QString *error) override;
    bool write(const float *samples, qint64 count, QString *error) override;
    bool finish(QString *error) override;
    double processingRate() const override { return sourceRate; }

private:
    bool encodeFrame(bool last, QString *error);
    bool drainPackets(QString *error);
    void release();
    QString describe(const char *step, int status) const;
    static QString fail(const QString &detail);

    const FFmpegLibrary *av = nullptr;
    AVFormatContext *container = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    std::vector<float> pending;
    qint64 samplesSent = 0;
    bool headerWritten = false;
};
