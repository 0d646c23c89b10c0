/*
 * Decodes a sound file into a float buffer and plays it from the output unit's render callback.
 * Callers go through loadSound() and play(), serialized by the sequence mutex, while the callback
 * does not take that mutex and shares buffer, position, gain and state with them through atomics.
 * When the buffer runs out, the callback fills the slice with silence and posts finishPlayback()
 * to the main thread, which stops the unit. Each play() raises a generation number, so a late
 * finish from an earlier sound cannot stop a newer one.
 */
#include "app/audio/SoundPlayer.h"

#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioOutputUnit.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace {
const QString prefix = QStringLiteral("🔊 SoundPlayer: ");

// Rates print as a decimal with a fraction, like 44100.0.
QString rateText(double rate)
{
    QString text = QString::number(rate, 'f', 1);
    return text;
}
} // namespace

SoundPlayer &SoundPlayer::shared()
{
    static SoundPlayer *instance = [] {
        auto *player = new SoundPlayer;
        // The first caller may be on another thread; the player is moved so that its queued events
        // run on the application's thread. The static initializer runs once even if several
        // threads call at the same time.
        if (auto *app = QCoreApplication::instance(); app && player->thread() != app->thread()) {
            player->moveToThread(app->thread());
        }
        return player;
    }();
    return *instance;
}

const QStringList &SoundPlayer::availableSounds()
{
    static const QStringList names {QStringLiteral("Basso"), QStringLiteral("Blow"),
        QStringLiteral("Bottle"), QStringLiteral("Frog"), QStringLiteral("Funk"),
        QStringLiteral("Glass"), QStringLiteral("Hero"), QStringLiteral("Morse"),
        QStringLiteral("Ping"), QStringLiteral("Pop"), QStringLiteral("Purr"),
        QStringLiteral("Sosumi"), QStringLiteral("Submarine"), QStringLiteral("Tink")};
    return names;
}

QString SoundPlayer::soundsDir()
{
    return Paths::resourcesDir() + QStringLiteral("/sounds");
}

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent)
{
    // An empty buffer instead of a null pointer: loadSound() and sampleCount() dereference it
    // unchecked.
    beepSamples.store(std::make_shared<const std::vector<float>>());
    // Loaded before the unit exists, so updateStreamFormat() does nothing here; setupAudioUnit()
    // then picks up the rate of the loaded file.
    loadSound(QStringLiteral("Tink"));
    setupAudioUnit();
}

SoundPlayer::~SoundPlayer()
{
    // Deleted in the body, while the members its callback reads still exist.
    delete unit;
}

QString SoundPlayer::currentSoundName() const
{
    std::lock_guard lock(sequence);
    return soundName;
}

qsizetype SoundPlayer::sampleCount() const
{
    return static_cast<qsizetype>(beepSamples.load()->size());
}

void SoundPlayer::setupAudioUnit()
{
    unit = new AudioOutputUnit([this](float *out, qint64 frames) { renderSamples(out, frames); });
    unit->setSampleRate(rate.load());
    // The outcome of a start arrives through this signal, so play() itself does not report a
    // failure.
    connect(unit, &AudioOutputUnit::started, this, [](bool ok, const QString &error) {
        if (!ok) {
            Log::line(prefix + QStringLiteral("Failed to start: ") + error);
        }
    });
    Log::line(prefix + QStringLiteral("Audio unit initialized successfully"));
}

void SoundPlayer::updateStreamFormat()
{
    if (unit) {
        unit->setSampleRate(rate.load());
    }
}

void SoundPlayer::loadSound(const QString &name)
{
    std::lock_guard lock(sequence);
    // The same sound is not decoded again, but an empty buffer lets a load that failed earlier be
    // retried.
    if (name == soundName && !beepSamples.load()->empty()) {
        return;
    }
    const QString folder = soundsDir();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".wav");
    // The name comes from stored settings: it must not lead out of the sounds folder.
    const bool inside = !name.isEmpty() && !name.contains(QLatin1Char('/'))
        && QFileInfo::exists(path) && Paths::isInside(path, folder);
    QString error;
    const auto contents = inside ? AudioFileReader::read(path, &error) : std::nullopt;
    // The previous sound, its name and its rate stay in use, so play() can still play it.
    if (!contents) {
        Log::line(prefix + QStringLiteral("Could not load ") + name + QStringLiteral(".wav"));
        return;
    }
    soundName = name;
    rate = contents->sampleRate;
    if (contents->channels < 1 || contents->frames() == 0) {
        Log::line(prefix + QStringLiteral("Could not create buffer"));
        return;
    }
    // Only the first channel is kept, so a stereo file plays as mono.
    auto samples = std::make_shared<const std::vector<float>>(contents->channel(0));
    // Swapped whole: the render thread keeps the buffer it holds until its slice is done.
    beepSamples.store(std::move(samples));
    Log::line(prefix + QStringLiteral("Loaded ") + name + QStringLiteral(" (")
        + QString::number(sampleCount()) + QStringLiteral(" samples) at ") + rateText(rate.load())
        + QStringLiteral(" Hz"));
    updateStreamFormat();
}

void SoundPlayer::play()
{
    std::lock_guard lock(sequence);
    const qsizetype count = sampleCount();
    if (count == 0) {
        Log::line(prefix + QStringLiteral("No samples loaded"));
        return;
    }
    if (AudioOutputUnit::hasOutput()) {
        Log::line(prefix + QStringLiteral("Default output device: ")
            + AudioOutputUnit::defaultOutputName() + QStringLiteral(" (ID: ")
            + AudioOutputUnit::defaultOutputId() + QStringLiteral(")"));
    } else {
        Log::line(prefix + QStringLiteral("Could not get default output device"));
    }
    // Position and state are set before start(), so the new stream's first slice begins at sample
    // 0 and can report its end. Raising the generation cancels a finish still waiting on the main
    // thread.
    index = 0;
    playing = true;
    ++generation;
    if (!unit) {
        return;
    }
    // start() replaces a running stream, so a second play restarts from sample 0.
    unit->start();
    Log::line(prefix + QStringLiteral("Started playback (index: ") + QString::number(index.load())
        + QStringLiteral(", samples: ") + QString::number(count) + QStringLiteral(")"));
}

void SoundPlayer::playSound(const QString &name, float value)
{
    // loadSound() and play() lock the same mutex again, which works only because it is recursive.
    std::lock_guard lock(sequence);
    setVolume(value);
    loadSound(name);
    play();
}

void SoundPlayer::renderSamples(float *out, qint64 frames)
{
    if (!out) {
        return;
    }
    // Holding the pointer for the whole slice keeps the samples alive if loadSound() swaps the
    // buffer meanwhile.
    const std::shared_ptr<const std::vector<float>> samples = beepSamples.load();
    const qint64 count = static_cast<qint64>(samples->size());
    const float level = gain.load();
    const qint64 start = index.load();
    qint64 position = start;
    for (qint64 i = 0; i < frames; ++i) {
        // With 1000 samples, a start at 900 and 256 frames, 100 samples are copied, 156 zeros
        // follow and the position ends at 1000.
        if (position < count) {
            out[i] = (*samples)[static_cast<size_t>(position)] * level;
            ++position;
            continue;
        }
        out[i] = 0.0f;
        bool wasPlaying = true;
        // Only the exchange that turns playing from true to false posts the end, so the remaining
        // silent frames and later slices do not post it again.
        if (playing.compare_exchange_strong(wasPlaying, false)) {
            // The player may be deleted before the posted function runs; the QPointer is null
            // then.
            QPointer<SoundPlayer> self(this);
            const int ended = generation.load();
            MainThread::post([self, ended] {
                // A play() after this sound ended owns the unit now.
                if (self && self->generation.load() == ended) {
                    self->finishPlayback();
                }
                Log::line(prefix + QStringLiteral("Playback finished"));
            });
        }
    }
    // A play() during this slice reset the position to 0: its reset wins over our advance.
    qint64 expected = start;
    // From 512 a full slice of 256 stores 768; if the index no longer holds 512, nothing is
    // stored.
    index.compare_exchange_strong(expected, position);
}

void SoundPlayer::finishPlayback()
{
    playing = false;
    if (unit) {
        // Without this the unit would go on asking for slices of silence.
        unit->stop();
    }
    // Emitted last, so a listener that calls play() right away does not have its new stream
    // stopped here.
    emit playbackFinished();
}
