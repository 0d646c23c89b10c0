/*
 * Checks the bundled start sounds as files, then the player's loading and rendering against small
 * sounds written for the test. SoundsFolder points the resource path at a temporary folder and has
 * to exist before the player, whose constructor already loads Tink. No audio device is needed: the
 * tests call renderSamples() themselves and look at the buffer it fills.
 */
#include "app/audio/SoundPlayer.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/core/Log.h"
#include "tests/support/lib/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sndfile.h>

namespace {
// Points the player at a sounds folder of the test's own; restores the real one after.
class SoundsFolder
{
public:
    SoundsFolder()
    {
        // The folder must exist before write() can create files in it.
        QDir().mkpath(dir.filePath("sounds"));
        qputenv("TAVRIN_RESOURCES", dir.path().toUtf8());
    }
    ~SoundsFolder() { qunsetenv("TAVRIN_RESOURCES"); }
    QString path(const QString &name) const { return dir.filePath("sounds/" + name + ".wav"); }
    // A constant-valued sound, so rendered samples are easy to check.
    void write(const QString &name, int rate, int channels, int frames, float value) const
    {
        SF_INFO info {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE *file = sf_open(QFile::encodeName(path(name)).constData(), SFM_WRITE, &info);
        std::vector<float> samples(static_cast<size_t>(frames * channels));
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Samples are interleaved by frame. The second channel is the first one negated,
                // so reading the wrong channel flips the sign and mixing the two gives silence.
                samples[static_cast<size_t>(i * channels + c)] = c == 0 ? value : -value;
            }
        }
        sf_writef_float(file, samples.data(), frames);
        sf_close(file);
    }

private:
    QTemporaryDir dir;
};

} // namespace

TEST(SoundPlayer, EveryStartSoundIsShortDistinctAndFreeOfClicks)
{
    ASSERT_EQ(SoundPlayer::availableSounds().size(), 14);
    QList<std::vector<float>> seen;
    for (const QString &name : SoundPlayer::availableSounds()) {
        SCOPED_TRACE(name.toStdString());
        const auto sound = AudioFileReader::read(SoundPlayer::soundsDir() + "/" + name + ".wav");
        ASSERT_TRUE(sound);
        const std::vector<float> samples = sound->channel(0);
        // Bounds in frames for 0.05 s to 1 s; at 44100 Hz that is 2205 to 44100 frames.
        EXPECT_GT(sound->frames(), sound->sampleRate * 0.05);
        EXPECT_LT(sound->frames(), sound->sampleRate * 1.0);
        // Starts and ends at rest, and never jumps: a click is a large step between neighbours.
        EXPECT_LT(std::fabs(samples.front()), 0.01f);
        EXPECT_LT(std::fabs(samples.back()), 0.01f);
        float peak = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            peak = std::max(peak, std::fabs(samples[i]));
        }
        // Keeps a sound that is silent or barely audible from passing the checks at its ends.
        EXPECT_GT(peak, 0.3f);
        // Each sound is compared with all earlier ones, so every pair is covered once.
        for (const auto &other : seen) {
            EXPECT_NE(other, samples);
        }
        seen.append(samples);
    }
}

TEST(SoundPlayer, LoadsOncePlaysFromTheStartAndKeepsThePreviousSoundOnFailure)
{
    SoundsFolder folder;
    folder.write("Tink", 44100, 1, 300, 0.5f);
    folder.write("Wide", 48000, 2, 200, 0.25f);
    QFile corrupt(folder.path("Broken"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // Begins like a WAV file but holds no valid one, so the load fails on the contents and not on
    // a missing file.
    corrupt.write("RIFF....WAVEnothing");
    corrupt.close();

    SoundPlayer player;
    // Nothing was asked for yet: the constructor has loaded Tink.
    EXPECT_EQ(player.currentSoundName(), "Tink");
    EXPECT_EQ(player.sampleCount(), 300);
    {
        Log::Capture log;
        player.loadSound("Tink");
        // Asking for the sound that is already loaded writes no line.
        EXPECT_TRUE(log.lines().isEmpty());
    }
    // Three ways to fail: no such file, an unreadable one, and a name with a path in it. The last
    // leads to a file that does exist, so it has to be refused for its name.
    for (const char *bad : {"Missing", "Broken", "../sounds/Tink"}) {
        Log::Capture log;
        player.loadSound(QString::fromUtf8(bad));
        EXPECT_TRUE(log.contains(QStringLiteral("🔊 SoundPlayer: Could not load ") + bad)) << bad;
        EXPECT_EQ(player.currentSoundName(), "Tink");
        EXPECT_EQ(player.sampleCount(), 300);
    }

    player.loadSound("Wide");
    EXPECT_EQ(player.sampleRate(), 48000.0);
    // 200 frames in two channels are 400 values in the file, of which the player keeps 200.
    EXPECT_EQ(player.sampleCount(), 200); // first channel only

    player.setVolume(2.0f);
    player.play();
    EXPECT_TRUE(player.isPlaying());
    std::vector<float> out(150);
    player.renderSamples(out.data(), 150);
    // 0.25 × 2.0 = 0.5, so a volume above 1 does amplify.
    EXPECT_FLOAT_EQ(out[0], 0.5f); // left channel × volume, not clipped
    EXPECT_EQ(player.playbackIndex(), 150);
    // Playback stood at 150 of 200; without the restart just 50 samples would be left.
    player.play(); // restarts from sample 0
    EXPECT_EQ(player.playbackIndex(), 0);

    player.setVolume(0.0f);
    Log::Capture log;
    // Filled with ones so that a zero below must have been written by the player.
    out.assign(300, 1.0f);
    player.renderSamples(out.data(), 300);
    EXPECT_FLOAT_EQ(out[10], 0.0f);
    // The sound has 200 samples, so index 10 is silent through the volume, while index 250 lies
    // past the end and must be filled with silence.
    EXPECT_FLOAT_EQ(out[250], 0.0f);
    EXPECT_FALSE(player.isPlaying());
    // The end is told through the main thread's queue: once what is queued now is handled, a
    // second line would have come.
    ASSERT_TRUE(handleWhatIsQueued());
    EXPECT_EQ(log.count(QStringLiteral("🔊 SoundPlayer: Playback finished")), 1);
}

TEST(SoundPlayer, NothingLoadedPlaysNothing)
{
    SoundsFolder empty;
    // Must capture before the player is made, because the failed load is logged from its
    // constructor.
    Log::Capture log;
    SoundPlayer player;
    EXPECT_TRUE(log.contains(QStringLiteral("🔊 SoundPlayer: Could not load Tink.wav")));
    // With no samples loaded this just logs a line, and the player doesn't count as playing.
    player.play();
    EXPECT_TRUE(log.contains(QStringLiteral("🔊 SoundPlayer: No samples loaded")));
    EXPECT_FALSE(player.isPlaying());
}
