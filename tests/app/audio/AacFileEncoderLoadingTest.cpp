#include "app/audio/AacFileEncoder.h"
#include "app/audio/FFmpegLibrary.h"
#include "platform/core/Log.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>
#include <vector>

namespace {
bool ffmpegMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libavcodec.so");
}

std::vector<float> tone(double seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds * CompressedAudioEncoder::sourceRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 300 * i / 16000.0));
    }
    return samples;
}

// Exit codes of the child below, each naming the step that went wrong.
int encodeInFreshProcess()
{
    if (ffmpegMapped()) {
        return 2;
    }
    QTemporaryDir dir;
    AacFileEncoder encoder;
    QString error;
    const auto samples = tone(0.5);
    if (!encoder.open(dir.filePath(QStringLiteral("a.m4a")), &error)
        || !encoder.write(samples.data(), static_cast<qint64>(samples.size()), &error)
        || !encoder.finish(&error)) {
        return 3;
    }
    return ffmpegMapped() ? 0 : 4;
}
} // namespace

TEST(AacFileEncoderLoadingTest, FFmpegIsMappedOnlyOnceAnM4aFileIsOpened)
{
    // A process of its own: other tests here load FFmpeg.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(encodeInFreshProcess()), ::testing::ExitedWithCode(0), "");
}

TEST(AacFileEncoderLoadingTest, WithoutFFmpegTheM4aFileFailsWithTheReason)
{
    const FFmpegLibrary::Files installed = FFmpegLibrary::installedFiles();
    struct Case
    {
        const char *name;
        FFmpegLibrary::Files files;
        QString reason;
    };
    const Case cases[] = {
        {"no libavutil", {"libavutil.so.0-absent", installed.codec, installed.format},
            "libavutil.so.0-absent"},
        {"no libavformat", {installed.util, installed.codec, "libavformat.so.0-absent"},
            "libavformat.so.0-absent"},
        // Found, but not the library it claims to be.
        {"function missing", {installed.util, installed.util, installed.format},
            "av_packet_alloc not found in " + installed.util},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FFmpegLibrary library(c.files);
        EXPECT_FALSE(library.isLoaded());
        EXPECT_TRUE(library.failure().contains(c.reason)) << library.failure().toStdString();
        EXPECT_EQ(library.avcodec_open2, nullptr);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.m4a"));
        AacFileEncoder encoder(&library);
        QString error;
        Log::Capture log;
        EXPECT_FALSE(encoder.open(path, &error));
        // The reason names library files: the log keeps it, the recorder bar gets plain words.
        EXPECT_EQ(error, AacFileEncoder::unavailableText);
        EXPECT_TRUE(
            log.contains(QStringLiteral("❌ AAC encoder: FFmpeg not available: ") + c.reason))
            << log.lines().join(QLatin1Char('\n')).toStdString();
        const auto samples = tone(0.1);
        EXPECT_FALSE(encoder.write(samples.data(), static_cast<qint64>(samples.size()), &error));
        EXPECT_FALSE(encoder.finish(&error));
        EXPECT_FALSE(QFile::exists(path));
    }
}

// FFmpeg's AAC encoder refuses samples that are not numbers: its own text is for the log, the
// recorder bar gets the encoder's plain words.
TEST(AacFileEncoderLoadingTest, AnEncoderFailureIsToldPlainlyAndLoggedInFull)
{
    QTemporaryDir dir;
    AacFileEncoder encoder;
    QString error;
    ASSERT_TRUE(encoder.open(dir.filePath(QStringLiteral("a.m4a")), &error)) << error.toStdString();
    std::vector<float> samples = tone(0.5);
    std::fill(samples.begin(), samples.begin() + 4000, std::nanf(""));
    Log::Capture log;
    const bool written = encoder.write(samples.data(), static_cast<qint64>(samples.size()), &error)
        && encoder.finish(&error);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, AacFileEncoder::encoderFailedText);
    EXPECT_TRUE(log.contains(QStringLiteral("❌ AAC encoder: encode: ")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}
