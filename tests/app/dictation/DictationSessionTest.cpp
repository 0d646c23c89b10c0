// The whole road in the private desktop session: speech played into the virtual microphone is
// recorded by the real recorder, transcribed through the fake AI service, stored in the history
// and pasted by the real paste manager into a real X client.
#include "DictationTestSupport.h"

#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "app/dictation/PasteQueue.h"
#include "app/dictation/RecordingViewModel.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/services/AnalyticsManager.h"
#include "platform/core/Log.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class NullSink final : public AnalyticsSink
{
public:
    void configure(const QString &) override { }
    void send(const QString &, const QMap<QString, QString> &) override { }
};

// The audio the provider sent, as base64 text.
qsizetype sentAudioLength(const FakeAIService::Request &request)
{
    qsizetype longest = 0;
    const QJsonArray messages = request.jsonBody().value("messages").toArray();
    for (const QJsonValue &message : messages) {
        for (const QJsonValue &part : message.toObject().value("content").toArray()) {
            const QJsonObject audio = part.toObject().value("input_audio").toObject();
            longest = std::max(longest, audio.value("data").toString().size());
        }
    }
    return longest;
}

} // namespace

TEST(DictationSession, SpeechIsRecordedTranscribedStoredAndPastedIntoTheAppInFront)
{
    if (qEnvironmentVariableIsEmpty("TAVRIN_MIC_FEED_SINK") || !DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    AIStack ai;
    const QString phrase = ai.env.dir.filePath(QStringLiteral("phrase.wav"));
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("espeak-ng"),
            {QStringLiteral("-w"), phrase, QStringLiteral("Please paste this into the field.")}),
        0);
    ai.answerAlways(
        AIStack::transcriptionAnswer(QStringLiteral("Please paste this into the field.")));

    TextFieldProcess field(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(field.start());
    ASSERT_TRUE(DesktopTools::activate(field.windowId()));

    AudioManager audio(ai.env.defaults);
    AudioRecorder recorder;
    recorder.setAudioManager(&audio);
    recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
    TranscriptHistoryManager history(ai.env.defaults);
    AnalyticsManager analytics(
        ai.env.defaults, QStringLiteral("TEST"), std::make_unique<NullSink>());
    RecordingViewModel::Dependencies deps;
    deps.audioRecorder = &recorder;
    deps.transcriptionService = ai.transcription.get();
    deps.historyManager = &history;
    deps.analytics = &analytics;
    deps.defaults = &ai.env.defaults;
    RecordingViewModel vm(deps);
    Log::Capture log;
    float loudest = 0;
    QObject::connect(&vm, &RecordingViewModel::audioLevelChanged,
        [&](float level) { loudest = std::max(loudest, level); });

    vm.toggleRecording();
    ASSERT_EQ(vm.state(), RecordingViewModel::State::recording());
    ASSERT_TRUE(waitUntil([&] { return vm.isEngineReady(); }, 10000));
    QProcess play;
    play.start(QStringLiteral("paplay"),
        {QStringLiteral("-d"), qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), phrase});
    ASSERT_TRUE(waitUntil([&] { return play.state() == QProcess::NotRunning; }, 15000));
    waitUntil([] { return false; }, 300);
    EXPECT_GT(loudest, 0.05f) << "the recorder bar's level follows the speech";

    vm.toggleRecording();
    EXPECT_EQ(vm.state(), RecordingViewModel::State::processing());
    ASSERT_TRUE(waitUntil([&] { return vm.state() == RecordingViewModel::State::idle(); }, 30000))
        << vm.statusMessage().value_or(QString()).toStdString();

    EXPECT_TRUE(field.waitForText(QStringLiteral("Please paste this into the field.")))
        << field.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("PASTE SUCCESS")); }, 5000));
    ASSERT_EQ(ai.requests(), 1);
    // Seconds of compressed speech, not an empty file.
    EXPECT_GT(sentAudioLength(ai.service.requests("/chat/completions")[0]), 4000);

    ASSERT_EQ(history.transcripts().size(), 1);
    const TranscriptItem &item = history.transcripts()[0];
    EXPECT_EQ(item.transcriptionText, QStringLiteral("Please paste this into the field."));
    EXPECT_EQ(item.wordCount, 6);
    ASSERT_TRUE(item.audioDuration);
    EXPECT_GT(*item.audioDuration, 1.0);
    EXPECT_TRUE(item.focusedApp && !item.focusedApp->isEmpty());
    ASSERT_TRUE(item.audioFileURL);
    EXPECT_GT(QFileInfo(item.audioFileURL->toLocalFile()).size(), 1000);
    EXPECT_FALSE(vm.statusMessage());
    // The user's clipboard comes back half a second after the keys.
    EXPECT_TRUE(waitUntil([] { return !PasteQueue::shared().isBusy(); }, 10000));
    recorder.waitForBackgroundSaves();
}
