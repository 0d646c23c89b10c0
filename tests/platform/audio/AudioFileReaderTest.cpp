#include "platform/audio/AudioFileReader.h"
#include "platform/audio/PulseSourceInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AudioFileReader, ReadsEveryStartSoundAndRejectsBadFiles)
{
    const auto tink = AudioFileReader::read(QStringLiteral(TAVRIN_SOUNDS_DIR "/Tink.wav"));
    ASSERT_TRUE(tink);
    EXPECT_EQ(tink->sampleRate, 44100);
    EXPECT_EQ(tink->channels, 1);
    EXPECT_GT(tink->frames(), 1000);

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
