/*
 * Rebuilds by hand the folder a killed recorder leaves behind, runs the recovery over it and
 * checks which files remain. findPartials() lists what can be recovered and recoverAll() turns
 * that list into finished recordings, named after the time the partial was last modified. A file
 * outside the folder must stay as it was.
 */
#include "AudioFileChecks.h"

#include "app/audio/RecordingFiles.h"
#include "app/audio/RecordingRecovery.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {
// 2025-03-04T09:15:27Z: the time the crashed recording last grew.
const QDateTime crashTime = QDateTime::fromSecsSinceEpoch(1741079727, Qt::UTC);

// What the recorder leaves when it is killed: the open-size header, then samples, the last
// possibly cut in half.
void writePartial(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Opened again because writing would move the modification time to now. ReadWrite keeps the
    // contents, where WriteOnly alone would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(crashTime, QFileDevice::FileModificationTime));
}

QByteArray speechLike(int samples)
{
    QByteArray bytes(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        qToLittleEndian<qint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 300 * i / 16000.0)),
            bytes.data() + 2 * i);
    }
    return bytes;
}
} // namespace

TEST(RecordingRecoveryTest, PartialsBecomeRecordingsAndOnlyTheRecordersFilesAreTouched)
{
    const QString folder = Paths::recordingsDir();
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The header as it stands while recording, with its sizes still open; recovery has to fill in
    // the real ones.
    const QByteArray header = RecordingFiles::createWAVHeader(1, 16, 16000);
    const QByteArray second = speechLike(16000);
    const QString base = RecordingFiles::baseName(crashTime);
    // A recording saved in the same second already holds the plain name.
    writePartial(folder + "/" + base + ".wav", header);

    // The extra byte is half of a 16-bit sample: after the header come 32001 bytes, of which 32000
    // are whole samples.
    writePartial(folder + "/.recording-a.wav.partial", header + second + "\x01");
    writePartial(folder + "/.recording-a.opus.partial", "OggS cut off");
    // Ten bytes are less than a WAV header, so there is no sound to recover.
    writePartial(folder + "/.recording-b.wav.partial", QByteArray(10, 'R'));
    writePartial(folder + "/.recording-b.opus.partial", "OggS");
    const QString outside = Paths::documentsDir() + "/.recording-c.wav.partial";
    writePartial(outside, header + second);

    const QStringList partials = RecordingRecovery::findPartials(folder);
    // Four partial files lie in the folder, but there is one entry per recording, not per file.
    ASSERT_EQ(partials.size(), 2);
    const QStringList recovered = RecordingRecovery::recoverAll(partials, AudioFormat::opus);

    // The short partial gives no recording, and the other one moves on to "-2" because the plain
    // name is taken.
    ASSERT_EQ(recovered, QStringList {folder + "/" + base + "-2.wav"});
    const auto wav = AudioFileChecks::readWav(recovered.first());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->header.toHex(), RecordingFiles::withSizes(header, second.size()).toHex())
        << "real sizes, the cut sample dropped";
    EXPECT_EQ(wav->samples.size(), 16000u);
    const auto opus = AudioFileChecks::readOpus(folder + "/" + base + "-2.opus");
    ASSERT_TRUE(opus) << "the compressed copy is made again from the WAV";
    EXPECT_NEAR(opus->seconds, 1.0, 0.03);

    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(left, (QStringList {base + "-2.opus", base + "-2.wav", base + ".wav"}))
        << "the 10-byte partial and every compressed partial are gone";
    EXPECT_EQ(QFileInfo(outside).size(), header.size() + second.size()) << "outside: untouched";
    // A second run must find nothing, or the same recording would be recovered twice.
    EXPECT_TRUE(RecordingRecovery::findPartials(folder).isEmpty());
}
