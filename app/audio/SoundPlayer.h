#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class AudioOutputUnit;

// Plays the start-recording sound: the file is decoded once into float samples and played
// through the default output from a render callback of our own, scaled by volume.
class SoundPlayer : public QObject
{
    Q_OBJECT
public:
    static SoundPlayer &shared();
    static const QStringList &availableSounds();
    // The sound files installed with the app: <resources>/sounds/<name>.wav
    static QString soundsDir();

    // Its own player, for tests (the app uses shared()).
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    float volume() const { return gain.load(); }
    void setVolume(float value) { gain = value; }
    void loadSound(const QString &name);
    void play();
    // The callers' volume, load and play as one step that no other caller interleaves with.
    void playSound(const QString &name, float volume);

    QString currentSoundName() const;
    double sampleRate() const { return rate.load(); }
    qsizetype sampleCount() const;
    qint64 playbackIndex() const { return index.load(); }
    bool isPlaying() const { return playing.load(); }
    AudioOutputUnit *audioUnit() const { return unit; }

    // The render callback: fills frames of output and advances the position.
    void renderSamples(float *out, qint64 frames);

signals:
    // The end-of-sound work ran on the main thread.
    void playbackFinished();

private:
    void updateStreamFormat();
    void setupAudioUnit();
    void finishPlayback();

    AudioOutputUnit *unit = nullptr;
    std::atomic<std::shared_ptr<const std::vector<float>>> beepSamples;
    std::atomic<double> rate {44100.0};
    std::atomic<qint64> index {0};
    std::atomic<bool> playing {false};
    std::atomic<int> generation {0};
    QString soundName;
    std::atomic<float> gain {1.0f};
    mutable std::recursive_mutex sequence;
};
