/*
 * Saves generated tones through RecordingFiles and reads the results back, checking header bytes,
 * names, lengths, rates and the files left in the folder. A save takes a header and raw 16-bit
 * samples, writes a WAV and, for Opus or AAC, a compressed copy with the same base name. It can
 * also be given a RecordingStreamWriter that was fed during the recording, and two tests follow
 * that path, one to a finished file and one into a failing save. SetUp empties the shared
 * recordings folder, which the exact file listings depend on.
 */
#include "AudioFileChecks.h"

#include "app/audio/RecordingFiles.h"
#include "app/audio/RecordingStreamWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Makes a 300 Hz mono tone with a peak of 8000, well inside the 16-bit range. At the default rate
// 0.5 s gives 8000 samples, or 16000 bytes. The buffer can start uninitialized because the loop
// writes each sample.
QByteArray toneSamples(double seconds, double rate = 16000)
{
    const auto count = static_cast<qsizetype>(seconds * rate);
    QByteArray bytes(count * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<int16_t *>(bytes.data());
    for (qsizetype i = 0; i < count; ++i) {
        out[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 300 * i / rate));
    }
    return bytes;
}

class RecordingFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir(Paths::recordingsDir()).removeRecursively(); }
    // Includes hidden files, so a forgotten partial file would show up in the listings.
    QStringList files() const
    {
        return QDir(Paths::recordingsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};
} // namespace

TEST_F(RecordingFilesTest, HeaderBytesAreExactAndTheSavedFileCarriesRealSizes)
{
    const QByteArray header = RecordingFiles::createWAVHeader(1, 16, 16000);
    const QByteArray expected = QByteArray::fromHex("52494646FFFFFFFF57415645666d7420"
                                                    "1000000001000100803e0000007d0000"
                                                    "02001000"
                                                    "64617461FFFFFFFF");
    // Compared as hex so that a mismatch prints readably and the letter case of the literal
    // doesn't matter.
    EXPECT_EQ(header.toHex(), expected.toHex());
    const QByteArray at8k = RecordingFiles::createWAVHeader(1, 16, 8000);
    EXPECT_EQ(qFromLittleEndian<quint32>(at8k.constData() + 24), 8000u);
    // The byte rate follows the sample rate: 8000 Hz × 1 channel × 2 bytes = 16000.
    EXPECT_EQ(qFromLittleEndian<quint32>(at8k.constData() + 28), 16000u);

    const QByteArray samples = toneSamples(0.5);
    const auto saved = RecordingFiles::saveRecording(header, samples, AudioFormat::wav, 16000);
    ASSERT_FALSE(saved.result.isEmpty());
    const auto wav = AudioFileChecks::readWav(saved.result);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->header.mid(0, 4), "RIFF");
    // This size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus 16000
    // bytes of samples gives 16036.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav->header.constData() + 4), 36u + samples.size());
    // Bytes 8 to 39 must pass unchanged; saving fills in just the size fields at 4 and 40.
    EXPECT_EQ(wav->header.mid(8, 32), header.mid(8, 32));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav->header.constData() + 40), quint32(samples.size()));
    EXPECT_EQ(wav->samples.size(), size_t(samples.size() / 2));
}

TEST_F(RecordingFilesTest, EachFormatReturnsItsFileAndKeepsTheWav)
{
    struct Case
    {
        AudioFormat format;
        QString extension;
    };
    const QByteArray header = RecordingFiles::createWAVHeader(1, 16, 16000);
    for (const Case &c : {Case {AudioFormat::wav, ".wav"}, Case {AudioFormat::opus, ".opus"},
             Case {AudioFormat::aac, ".m4a"}}) {
        SCOPED_TRACE(c.extension.toStdString());
        // Emptied for each case, so no name is taken yet. Otherwise a save in the same second
        // would get a suffix such as "-2", which the pattern below refuses.
        QDir(Paths::recordingsDir()).removeRecursively();
        Log::Capture log;
        const auto saved = RecordingFiles::saveRecording(header, toneSamples(1.0), c.format, 16000);
        ASSERT_TRUE(saved.result.endsWith(c.extension));
        const QString base = QFileInfo(saved.wavPath).completeBaseName();
        // A UTC time with dashes in place of colons, such as 2025-03-04T09-15-27Z.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\dZ$"))
                .match(base)
                .hasMatch())
            << base.toStdString();
        QStringList expected {base + ".wav"};
        if (c.format != AudioFormat::wav) {
            expected.append(base + c.extension);
            EXPECT_TRUE(log.contains(QStringLiteral("📊 Size comparison - WAV: ")));
        }
        // files() sorts by name, which puts .m4a and .opus before .wav, while the list above
        // starts with the WAV.
        expected.sort();
        EXPECT_EQ(files(), expected);
        EXPECT_TRUE(
            log.contains(QStringLiteral("💾 Saved recordings to: ") + Paths::recordingsDir()));
    }
}

TEST_F(RecordingFilesTest, CompressedCopiesDecodeWithTheirLengthAndRate)
{
    const QByteArray header = RecordingFiles::createWAVHeader(1, 16, 16000);
    const auto opus
        = RecordingFiles::saveRecording(header, toneSamples(3.0), AudioFormat::opus, 16000);
    const auto info = AudioFileChecks::readOpus(opus.result);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->inputSampleRate, 16000u);
    EXPECT_EQ(info->channels, 1);
    // Lossy copies are encoded in whole frames, so the length is compared with some slack.
    EXPECT_NEAR(info->seconds, 3.0, 0.05);

    const auto aac
        = RecordingFiles::saveRecording(header, toneSamples(3.0), AudioFormat::aac, 16000);
    const auto probed = AudioFileChecks::probe(aac.result);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codecName, QStringLiteral("aac"));
    EXPECT_TRUE(probed->formatName.contains(QStringLiteral("mp4")))
        << probed->formatName.toStdString();
    EXPECT_EQ(probed->sampleRate, 16000);
    EXPECT_EQ(probed->channels, 1);
    // Wider than for Opus: an AAC frame of 1024 samples lasts 64 ms at 16 kHz, so filling up the
    // last frame can already add more than 0.05 s.
    EXPECT_NEAR(probed->seconds, 3.0, 0.1);
}

TEST_F(RecordingFilesTest, SavesInTheSameSecondGetTheirOwnNames)
{
    const QByteArray header = RecordingFiles::createWAVHeader(1, 16, 16000);
    const QString base = RecordingFiles::baseName(QDateTime::currentDateTimeUtc());
    Paths::ensureDir(Paths::recordingsDir());
    // Takes the name with an .opus file alone. The base must then count as used although no WAV
    // has it, or the new recording's compressed copy would meet this file.
    QFile taken(Paths::recordingsDir() + "/" + base + ".opus");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(RecordingFiles::uniqueBase(Paths::recordingsDir(), base), base + "-2");

    QDir(Paths::recordingsDir()).removeRecursively();
    QStringList results;
    for (int i = 0; i < 3; ++i) {
        results.append(
            RecordingFiles::saveRecording(header, toneSamples(0.2), AudioFormat::opus, 16000)
                .result);
    }
    results.removeDuplicates();
    EXPECT_EQ(results.size(), 3);
    // Three saves with a WAV and an Opus file each.
    EXPECT_EQ(files().size(), 6);
}

// Saves the same samples twice, once with the copy encoded piece by piece through the stream and
// once converted at the end. Both must give the same decoded sound and byte-identical WAV files,
// at the target rate and at a lower one.
TEST_F(RecordingFilesTest, StreamedFileDecodesLikeTheConversionAtStop)
{
    for (double rate : {16000.0, 8000.0}) {
        SCOPED_TRACE(rate);
        QDir(Paths::recordingsDir()).removeRecursively();
        Paths::ensureDir(Paths::recordingsDir());
        const QByteArray samples = toneSamples(2.0, rate);
        const QByteArray header = RecordingFiles::createWAVHeader(1, 16, rate);
        RecordingStreamWriter stream(AudioFormat::opus, rate, header,
            Paths::recordingsDir() + "/.partial.wav", Paths::recordingsDir() + "/.partial.opus");
        const auto *data = reinterpret_cast<const int16_t *>(samples.constData());
        // 341 doesn't divide the total, so the last push is a short one: 32000 samples make 93
        // full pushes and a rest of 287, and 16000 make 46 and a rest of 314.
        for (qsizetype at = 0; at < samples.size() / 2; at += 341) {
            stream.push(data + at, std::min<qsizetype>(341, samples.size() / 2 - at));
        }
        const auto streamed
            = RecordingFiles::saveRecording(header, samples, AudioFormat::opus, rate, &stream);
        // Without a stream the copy is encoded from the samples now. It lands in the same folder
        // under a name of its own, so the streamed result stays there to compare with.
        const auto converted
            = RecordingFiles::saveRecording(header, samples, AudioFormat::opus, rate);
        const auto a = AudioFileChecks::readOpus(streamed.result);
        const auto b = AudioFileChecks::readOpus(converted.result);
        ASSERT_TRUE(a && b);
        // Holds for the 8000 Hz round too: the Opus file states 16000 Hz as its input rate in
        // both.
        EXPECT_EQ(a->inputSampleRate, 16000u);
        EXPECT_EQ(a->pcm, b->pcm);
        QFile streamedWav(streamed.wavPath), savedWav(converted.wavPath);
        ASSERT_TRUE(streamedWav.open(QIODevice::ReadOnly) && savedWav.open(QIODevice::ReadOnly));
        EXPECT_EQ(streamedWav.readAll(), savedWav.readAll());
        // Saving uses up both partial files, so neither may remain under its hidden name.
        EXPECT_FALSE(QFile::exists(Paths::recordingsDir() + "/.partial.opus"));
        EXPECT_FALSE(QFile::exists(Paths::recordingsDir() + "/.partial.wav"));
    }
}

TEST_F(RecordingFilesTest, UnwritableFolderSavesNothingAndRemovesThePartialFile)
{
    // Root ignores permission bits, so the folder is made impossible instead: Recordings is a
    // plain file.
    QTemporaryDir elsewhere;
    // The partial files lie outside the recordings folder, so the stream can write them although
    // that folder can't exist in this test.
    const QString partial = elsewhere.filePath(".partial.opus");
    const QString partialWav = elsewhere.filePath(".partial.wav");
    auto stream = std::make_unique<RecordingStreamWriter>(AudioFormat::opus, 16000,
        RecordingFiles::createWAVHeader(1, 16, 16000), partialWav, partial);
    const QByteArray samples = toneSamples(0.5);
    stream->push(reinterpret_cast<const int16_t *>(samples.constData()), samples.size() / 2);
    // The parent folder must be there first, or the blocking file couldn't be created.
    Paths::ensureDir(Paths::documentsDir());
    QFile blocker(Paths::recordingsDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Log::Capture log;
    const auto saved = RecordingFiles::saveRecording(RecordingFiles::createWAVHeader(1, 16, 16000),
        samples, AudioFormat::opus, 16000, stream.get());
    // Taken away again so that later tests can make the folder.
    QFile::remove(Paths::recordingsDir());
    EXPECT_TRUE(saved.result.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("❌ Error during audio conversion: ")));
    EXPECT_FALSE(log.contains(QStringLiteral("💾 Saved recordings to:")));
    // The failed save must clean up after the stream as well, although it never got as far as a
    // finished recording.
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_FALSE(QFile::exists(partialWav));
}
