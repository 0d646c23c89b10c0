#pragma once

#include "platform/audio/AudioFileReader.h"
#include "platform/audio/SampleRateConverter.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

// Speech made at bench time: espeak-ng reads a paragraph, which is brought to rate Hz mono and
// repeated to the asked length. Empty when espeak-ng is missing.
inline std::vector<float> makeSpeech(double seconds, double rate = 16000)
{
    static const char *text
        = "Dictation turns speech into text for whatever window is in front. Press the hot key, "
          "say what you mean, and let go; the recording is sent to the service, the words come "
          "back with punctuation, and they are pasted where the cursor was. Lists, new lines and "
          "corrections made while speaking are understood, so the text needs little editing.";
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    if (QProcess::execute(
            QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, QString::fromUtf8(text)})
        != 0) {
        std::fprintf(stderr, "espeak-ng failed\n");
        return {};
    }
    const auto speech = AudioFileReader::read(wav);
    if (!speech) {
        return {};
    }
    SampleRateConverter converter(
        {speech->sampleRate, speech->channels, AudioStreamFormat::SampleType::Float32}, rate);
    std::vector<float> once;
    converter.process(speech->samples.data(), speech->frames(), once);
    converter.flush(once);
    std::vector<float> out;
    const auto total = static_cast<size_t>(seconds * rate);
    while (out.size() < total && !once.empty()) {
        out.insert(out.end(), once.begin(),
            once.begin() + static_cast<long>(std::min(once.size(), total - out.size())));
    }
    return out;
}
