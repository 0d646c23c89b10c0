#include "platform/audio/AudioFileReader.h"
#include "platform/audio/PulseSourceInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AudioFileReader, ReadsEveryStartSoundAndRejectsBadFiles)
{
    const QStringList sounds
        = QDir(QStringLiteral(TAVRIN_SOUNDS_DIR)).entryList({QStringLiteral("*.wav")}, QDir::Files);
    EXPECT_EQ(sounds.size(), 14) << "the start-sound menu offers fourteen";
    for (const QString &name : sounds) {
        QString error;
        const auto sound
            = AudioFileReader::read(QStringLiteral(TAVRIN_SOUNDS_DIR "/") + name, &error);
        ASSERT_TRUE(sound) << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(sound->sampleRate, 44100) << name.toStdString();
        EXPECT_EQ(sound->channels, 1) << name.toStdString();
        EXPECT_GT(sound->frames(), 1000) << name.toStdString();
    }

    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(AudioFileReader::read(dir.filePath("missing.wav"), &error));
    EXPECT_FALSE(error.isEmpty());

    QFile corrupt(dir.filePath("corrupt.wav"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("RIFF\x10\x00\x00\x00WAVEjunkjunkjunkjunk", 24);
    corrupt.close();
    EXPECT_FALSE(AudioFileReader::read(corrupt.fileName(), &error));
}

TEST(PulseSourceInfo, BuiltInMeansInternalOrOnBoardAndNeverAMonitor)
{
    struct Case
    {
        const char *name;
        PulseSourceInfo info;
        bool builtIn;
    };
    const Case cases[] = {
        {"internal form factor", {"a", "", "internal", "usb", false}, true},
        {"on-board PCI card without form factor", {"b", "", "", "pci", false}, true},
        {"USB headset", {"c", "", "headset", "usb", false}, false},
        {"USB microphone without form factor", {"d", "", "", "usb", false}, false},
        {"Bluetooth", {"e", "", "", "bluetooth", false}, false},
        {"monitor of an internal card", {"f", "", "internal", "pci", true}, false},
        {"virtual source", {"g", "", "", "", false}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.info.isBuiltIn(), c.builtIn) << c.name;
    }
}
