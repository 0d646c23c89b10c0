#include "AudioFileChecks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <opusfile.h>

#include <cmath>
#include <cstring>

std::optional<AudioFileChecks::OpusInfo> AudioFileChecks::readOpus(const QString &path)
{
    int error = 0;
    OggOpusFile *file = op_open_file(QFile::encodeName(path).constData(), &error);
    if (!file) {
        return std::nullopt;
    }
    OpusInfo info;
    const OpusHead *head = op_head(file, -1);
    info.inputSampleRate = head->input_sample_rate;
    info.channels = head->channel_count;
    info.seconds = static_cast<double>(op_pcm_total(file, -1)) / 48000.0;
    float buffer[5760 * 2];
    for (;;) {
        const int got = op_read_float(file, buffer, 5760 * 2, nullptr);
        if (got <= 0) {
            break;
        }
        info.pcm.insert(info.pcm.end(), buffer, buffer + got * info.channels);
    }
    op_free(file);
    return info;
}

std::optional<AudioFileChecks::ProbeInfo> AudioFileChecks::probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_format"),
            QStringLiteral("-show_streams"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!ffprobe.waitForFinished(20000) || ffprobe.exitCode() != 0) {
        return std::nullopt;
    }
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    const QJsonObject stream = root.value(QStringLiteral("streams")).toArray().at(0).toObject();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    ProbeInfo info;
    info.formatName = format.value(QStringLiteral("format_name")).toString();
    info.codecName = stream.value(QStringLiteral("codec_name")).toString();
    info.sampleRate = stream.value(QStringLiteral("sample_rate")).toString().toInt();
    info.channels = stream.value(QStringLiteral("channels")).toInt();
    info.seconds = format.value(QStringLiteral("duration")).toString().toDouble();
    return info;
}

std::optional<AudioFileChecks::WavInfo> AudioFileChecks::readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44) {
        return std::nullopt;
    }
    WavInfo info;
    info.header = bytes.left(44);
    info.samples.resize(static_cast<size_t>((bytes.size() - 44) / 2));
    std::memcpy(info.samples.data(), bytes.constData() + 44, info.samples.size() * 2);
    return info;
}

double AudioFileChecks::rms(const std::vector<int16_t> &samples)
{
    if (samples.empty()) {
        return 0;
    }
    double sum = 0;
    for (int16_t v : samples) {
        sum += static_cast<double>(v) * v;
    }
    return std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
}

QByteArray AudioFileChecks::sineFrames(
    double seconds, double frequency, float amplitude, double rate, int channels)
{
    const auto frames = static_cast<qsizetype>(seconds * rate);
    QByteArray bytes(frames * channels * static_cast<qsizetype>(sizeof(float)), Qt::Uninitialized);
    auto *out = reinterpret_cast<float *>(bytes.data());
    for (qsizetype i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; ++c) {
            out[i * channels + c] = v;
        }
    }
    return bytes;
}
