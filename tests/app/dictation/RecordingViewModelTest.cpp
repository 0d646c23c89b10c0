#include "DictationTestSupport.h"

#include "app/ai/AIError.h"
#include "app/audio/AacFileEncoder.h"
#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "app/audio/RecordingFiles.h"
#include "app/audio/RecordingRecovery.h"
#include "app/dictation/PasteManager.h"
#include "app/dictation/RecordingViewModel.h"
#include "app/dictation/SettingsWindowRequest.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptionError.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/ShellNotifications.h"
#include "app/services/VoiceToTextConfig.h"
#include "platform/audio/MemoryAudioInputEngine.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Paths.h"
#include "tests/support/lib/SessionFacility.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

namespace {

using State = RecordingViewModel::State;
using MessageType = RecordingViewModel::MessageType;

// A paste manager that keeps the texts it is handed; its outcome comes when the test says.
class ScriptedPaste final : public PasteManager
{
public:
    bool pasteText(const QString &text) override
    {
        texts.append(text);
        return scheduled;
    }
    bool pasteLeftToUser() const override { return leftToUser; }
    void finish(bool keysSent)
    {
        PasteOutcome outcome;
        outcome.keysSent = keysSent;
        outcome.keys = QStringLiteral("Ctrl+V");
        outcome.failure = keysSent ? QString() : QStringLiteral("XTest refused the keys");
        emit pasteFinished(outcome);
    }
    QStringList texts;
    bool scheduled = true;
    bool leftToUser = false;
};

class RecordingSink final : public AnalyticsSink
{
public:
    void configure(const QString &) override { }
    void send(const QString &signal, const QMap<QString, QString> &parameters) override
    {
        sent.append({signal, parameters});
    }
    QList<QPair<QString, QMap<QString, QString>>> sent;
};

// Half a second of a 440 Hz tone, 48 kHz stereo float.
QByteArray tone()
{
    QByteArray frames(24000 * 2 * sizeof(float), Qt::Uninitialized);
    auto *samples = reinterpret_cast<float *>(frames.data());
    for (int i = 0; i < 24000; ++i) {
        samples[2 * i] = samples[2 * i + 1] = 0.3f * float(std::sin(i * 2 * M_PI * 440 / 48000));
    }
    return frames;
}

class RecordingViewModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recorder.setInputEngine(&engine);
        recorder.setAudioManager(&audio);
        recorder.setSoundPlayer(nullptr);
        recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
        auto ownSink = std::make_unique<RecordingSink>();
        sink = ownSink.get();
        analytics = std::make_unique<AnalyticsManager>(
            ai.env.defaults, QStringLiteral("TEST-APP"), std::move(ownSink));
        vm = std::make_unique<RecordingViewModel>(
            RecordingViewModel::Dependencies {&recorder, ai.transcription.get(), &paste, &history,
                analytics.get(), &ai.env.defaults, [this] { return trusted; },
                [this] { return front; }, [this] { ++accessibilityPanesOpened; }});
        NotificationCenter::shared().observe(ShellNotifications::recordingStateDidChange,
            &observerContext, [this](const Notification &) { ++stateNotifications; });
        ai.answerAlways(
            AIStack::transcriptionAnswer(QStringLiteral("Hello from the fake service")));
    }

    void TearDown() override
    {
        vm->cancelRecording();
        recorder.waitForBackgroundSaves();
        drive([] { return false; }, 200);
    }

    // Runs the event loop; while nothing else is due, fake time moves on in 50 ms steps. An AI
    // request in flight is waited for in real time: its timers must not run out meanwhile.
    bool drive(const std::function<bool()> &done, int realMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < realMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done()) {
                return true;
            }
            if (scope.clock.pendingCount() > 0 && AIHTTPClient::activeCount() == 0) {
                scope.clock.advance(50);
            }
        }
        return done();
    }

    // Events only: the fake clock stands still.
    bool settle(const std::function<bool()> &done, int realMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < realMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done();
    }

    // Starts a recording and lets the engine hand over its frames; recordedMs of fake time pass.
    void record(qint64 recordedMs = 2000)
    {
        vm->toggleRecording();
        ASSERT_EQ(vm->state(), State::recording());
        ASSERT_TRUE(settle([this] { return recorder.isEngineReady(); }));
        engine.waitUntilDelivered();
        scope.clock.advance(recordedMs);
    }

    // A whole dictation up to the paste (the view model is then 0.5 s from idle).
    void dictateUntilPaste()
    {
        record();
        const qsizetype pastes = paste.texts.size();
        vm->toggleRecording();
        ASSERT_EQ(vm->state(), State::processing());
        ASSERT_TRUE(drive([&] { return paste.texts.size() > pastes; }));
    }

    bool waitForError()
    {
        return drive([this] { return vm->state() == State::error(); });
    }

    FakeClockScope scope;
    AIStack ai;
    TranscriptHistoryManager history {ai.env.defaults};
    RecordingSink *sink = nullptr;
    std::unique_ptr<AnalyticsManager> analytics;
    AudioManager audio {ai.env.defaults};
    MemoryAudioInputEngine engine {{48000, 2, AudioStreamFormat::SampleType::Float32}, tone()};
    AudioRecorder recorder;
    ScriptedPaste paste;
    bool trusted = true;
    std::optional<QString> front = QStringLiteral("Editor");
    int accessibilityPanesOpened = 0;
    int stateNotifications = 0;
    QObject observerContext;
    std::unique_ptr<RecordingViewModel> vm;
};

} // namespace

TEST_F(RecordingViewModelTest, ADictationGoesThroughHistoryAndPasteToIdleHalfASecondLater)
{
    Log::Capture log;
    record(2500);
    QObject::connect(&ai.service, &FakeAIService::requestReceived, &ai.service,
        [this] { front = QStringLiteral("Files"); });
    vm->toggleRecording();
    EXPECT_EQ(vm->state(), State::processing());
    EXPECT_EQ(ai.transcription->focusedApp(), QStringLiteral("Editor")) << "taken at the stop";
    ASSERT_TRUE(drive([&] { return !paste.texts.isEmpty(); }));

    EXPECT_EQ(paste.texts, QStringList {QStringLiteral("Hello from the fake service")});
    ASSERT_EQ(history.transcripts().size(), 1);
    const TranscriptItem &item = history.transcripts().first();
    EXPECT_EQ(item.transcriptionText, QStringLiteral("Hello from the fake service"));
    EXPECT_EQ(item.focusedApp, QStringLiteral("Files")) << "taken when the transcription finished";
    ASSERT_TRUE(item.audioDuration);
    EXPECT_DOUBLE_EQ(*item.audioDuration, 2.5);
    EXPECT_EQ(item.wordCount, 5);
    ASSERT_TRUE(item.audioFileURL);
    EXPECT_TRUE(QFileInfo::exists(item.audioFileURL->toLocalFile()));
    EXPECT_EQ(vm->lastTranscription(), QStringLiteral("Hello from the fake service"));
    EXPECT_EQ(ai.requests(), 1);

    EXPECT_EQ(vm->state(), State::processing());
    scope.clock.advance(499);
    EXPECT_EQ(vm->state(), State::processing());
    scope.clock.advance(1);
    EXPECT_EQ(vm->state(), State::idle());
    EXPECT_FALSE(vm->lastRecordedAudioURL());
    EXPECT_FALSE(vm->statusMessage());

    // Success is logged once the keys have gone out, not when the paste was scheduled.
    EXPECT_FALSE(log.contains(QStringLiteral("PASTE SUCCESS")));
    paste.finish(true);
    EXPECT_EQ(log.count(QStringLiteral("PASTE SUCCESS")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Hello from the fake service")));
    for (const char *line : {"🔴 [", "] performStopAndTranscribe() CALLED - State: recording",
             "] AUDIO FILE CREATED: ", "🟠 [", "QualityScore: 1",
             "🟢 [2025-01-01T12:00:02Z] transcribeAudio() SUCCESS - Length: 27 chars",
             "🟣 [2025-01-01T12:00:02Z] PASTING TEXT - Length: 27 chars"}) {
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    }

    // One counted transcription reaches the analytics sink as text.
    settle([&] { return analytics->featureCounts().value("transcription") == 1; });
    analytics->sendPendingCounts();
    ASSERT_EQ(sink->sent.size(), 1);
    EXPECT_EQ(sink->sent[0].first, QStringLiteral("TavrinAI.Usage.Hourly"));
    EXPECT_EQ(sink->sent[0].second,
        (QMap<QString, QString> {{QStringLiteral("transcription_count"), QStringLiteral("1")}}));
}

TEST_F(RecordingViewModelTest, EverySetOfTheStatePostsTheNotification)
{
    stateNotifications = 0;
    vm->setState(State::idle());
    vm->setState(State::idle());
    EXPECT_EQ(stateNotifications, 2);
    dictateUntilPaste();
    scope.clock.advance(500);
    // recording, processing, idle
    EXPECT_EQ(stateNotifications, 5);
}

TEST_F(RecordingViewModelTest, APasteThatIsNotScheduledLeavesOneOfTwoMessages)
{
    paste.scheduled = false;
    {
        SCOPED_TRACE("trusted: the keys just could not be scheduled");
        dictateUntilPaste();
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("✓ Text copied - Paste with Ctrl+V"));
        EXPECT_EQ(vm->messageType(), MessageType::success);
        EXPECT_FALSE(vm->messagePersistent());
        scope.clock.advance(3999);
        EXPECT_TRUE(vm->statusMessage());
        scope.clock.advance(1);
        EXPECT_FALSE(vm->statusMessage());
        EXPECT_EQ(vm->state(), State::idle());
    }
    {
        SCOPED_TRACE("not trusted: the persistent message and the 2 s poll");
        trusted = false;
        dictateUntilPaste();
        EXPECT_EQ(vm->statusMessage(),
            QStringLiteral("Accessibility permission required\nClick here to enable auto-paste"));
        EXPECT_EQ(vm->messageType(), MessageType::error);
        EXPECT_TRUE(vm->messagePersistent());
        EXPECT_FALSE(vm->hasAccessibilityPermission());
        vm->activateMessage();
        EXPECT_EQ(accessibilityPanesOpened, 1);

        scope.clock.advance(10000);
        EXPECT_TRUE(vm->statusMessage()) << "persistent";
        trusted = true;
        scope.clock.advance(1999);
        EXPECT_TRUE(vm->statusMessage());
        scope.clock.advance(1);
        EXPECT_FALSE(vm->statusMessage());
        EXPECT_TRUE(vm->hasAccessibilityPermission());
        EXPECT_EQ(scope.clock.pendingCount(), 0) << "the poll stopped";
    }
}

TEST_F(RecordingViewModelTest, ASessionThatCannotPasteSaysPressCtrlVAndAsksForNothing)
{
    paste.scheduled = false;
    paste.leftToUser = true;
    trusted = false;
    Log::Capture log;
    dictateUntilPaste();
    EXPECT_EQ(paste.texts.size(), 1) << "the text went to the clipboard";
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("✓ Text copied - Press Ctrl+V to paste"));
    EXPECT_EQ(vm->messageType(), MessageType::success);
    EXPECT_FALSE(vm->messagePersistent());
    EXPECT_EQ(log.count(QStringLiteral("PASTE FAILED")), 1);
    EXPECT_EQ(log.count(QStringLiteral("PASTE SUCCESS")), 0);
    vm->activateMessage();
    EXPECT_EQ(accessibilityPanesOpened, 0);
    scope.clock.advance(6000);
    EXPECT_FALSE(vm->statusMessage());
    EXPECT_EQ(scope.clock.pendingCount(), 0) << "no permission poll runs";
}

TEST_F(RecordingViewModelTest, KeysThatCouldNotBeSentLeaveTheTextCopiedMessage)
{
    Log::Capture log;
    dictateUntilPaste();
    scope.clock.advance(500);
    paste.finish(false);
    EXPECT_EQ(log.count(QStringLiteral("PASTE FAILED")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("PASTE SUCCESS")));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("✓ Text copied - Paste with Ctrl+V"));
    EXPECT_EQ(vm->messageType(), MessageType::success);
}

TEST_F(RecordingViewModelTest, FailuresShowTheirTextForTenSecondsAndKeepTheFileForARetry)
{
    const struct
    {
        const char *name;
        FakeAIService::Answer answer;
        bool withoutKey;
        QString message;
        bool opensSettings;
        int requests;
    } cases[] = {
        {"invalid key",
            FakeAIService::Answer::json(401, QByteArray(R"({"error":{"message":"x"}})")), false,
            QStringLiteral("✗ Invalid API key - check Settings"), true, 3},
        {"no key", {}, true, QStringLiteral("✗ API key not set - tap to open Settings"), true, 0},
        {"rate limited for 5 s",
            [] {
                auto a = FakeAIService::Answer::json(
                    429, QByteArray(R"({"error":{"message":"slow"}})"));
                a.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("5")));
                return a;
            }(),
            false, QStringLiteral("✗ Rate limited - wait 5s"), false, 9},
        {"connection dropped in the middle of the answer",
            [] {
                auto a = AIStack::transcriptionAnswer(QStringLiteral("never whole"));
                a.dropMidBody = true;
                return a;
            }(),
            false, QStringLiteral("✗ Network error - check connection"), false, 9},
        {"server down",
            FakeAIService::Answer::json(503, QByteArray(R"({"error":{"message":"down"}})")), false,
            QString(), false, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ai.service.clear();
        ai.answerAlways(c.answer);
        ai.setKey(c.withoutKey ? std::nullopt : std::optional<QString>(QStringLiteral("sk-key")));
        const int before = ai.requests();
        const qsizetype historyBefore = history.transcripts().size();
        record();
        vm->toggleRecording();
        ASSERT_TRUE(waitForError());
        EXPECT_EQ(vm->state().message, QString());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(vm->statusMessage()->startsWith(QStringLiteral("✗ Server error (503)")))
                << vm->statusMessage()->toStdString();
        } else {
            EXPECT_EQ(vm->statusMessage(), c.message);
        }
        EXPECT_EQ(vm->messageType(), MessageType::error);
        EXPECT_EQ(bool(vm->messageAction()), c.opensSettings);
        EXPECT_EQ(ai.requests() - before, c.requests);
        ASSERT_TRUE(vm->lastRecordedAudioURL());
        EXPECT_TRUE(QFileInfo::exists(*vm->lastRecordedAudioURL()));
        EXPECT_EQ(history.transcripts().size(), historyBefore);
        EXPECT_TRUE(paste.texts.isEmpty());
        if (c.opensSettings) {
            int opened = 0;
            QObject context;
            NotificationCenter::shared().observe(ShellNotifications::openSettingsWindow, &context,
                [&](const Notification &) { ++opened; });
            vm->activateMessage();
            EXPECT_EQ(opened, 1);
        }
        scope.clock.advance(9999);
        EXPECT_TRUE(vm->statusMessage());
        scope.clock.advance(1);
        EXPECT_FALSE(vm->statusMessage());
        EXPECT_EQ(vm->state(), State::error()) << "the error state has no timer";
        vm->cancelRecording();
    }
}

TEST_F(RecordingViewModelTest, ToggleInErrorRetriesTheKeptFileWithoutADuration)
{
    ai.service.enqueue("/chat/completions",
        FakeAIService::Answer::json(401, QByteArray(R"({"error":{"message":"x"}})")));
    ai.service.enqueue("/chat/completions",
        FakeAIService::Answer::json(401, QByteArray(R"({"error":{"message":"x"}})")));
    ai.service.enqueue("/chat/completions",
        FakeAIService::Answer::json(401, QByteArray(R"({"error":{"message":"x"}})")));
    record();
    vm->toggleRecording();
    ASSERT_TRUE(waitForError());
    const QString kept = *vm->lastRecordedAudioURL();

    Log::Capture log;
    vm->toggleRecording();
    EXPECT_EQ(vm->state(), State::error()) << "the retry starts on the next turn";
    ASSERT_TRUE(settle([this] { return vm->state() == State::processing(); }));
    EXPECT_FALSE(recorder.isRecording()) << "a retry, not a new recording";
    ASSERT_TRUE(drive([this] { return vm->state() == State::idle(); }));
    ASSERT_EQ(history.transcripts().size(), 1);
    EXPECT_EQ(history.transcripts()[0].audioFileURL->toLocalFile(), kept);
    EXPECT_FALSE(history.transcripts()[0].audioDuration);
    EXPECT_TRUE(log.contains(QStringLiteral("QualityScore: -1")));

    // Nothing kept after a success: a retry only goes idle.
    vm->retryTranscription();
    EXPECT_EQ(vm->state(), State::idle());
    settle([] { return false; }, 50);
    EXPECT_EQ(history.transcripts().size(), 1);
}

TEST_F(RecordingViewModelTest, StopOutsideRecordingIsRejectedAndChangesNothing)
{
    const struct
    {
        const char *name;
        State state;
    } cases[]
        = {{"idle", State::idle()}, {"processing", State::processing()}, {"error", State::error()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        vm->setState(c.state);
        vm->showMessage(QStringLiteral("kept"), MessageType::neutral, true);
        Log::Capture log;
        vm->performStopAndTranscribe();
        EXPECT_EQ(vm->state(), c.state);
        EXPECT_EQ(vm->statusMessage(), QStringLiteral("kept"));
        EXPECT_TRUE(log.contains(QStringLiteral("] REJECTED - Not in recording state (current: %1)")
                                     .arg(c.state.name())));
    }
    EXPECT_EQ(ai.requests(), 0);
}

TEST_F(RecordingViewModelTest, CancelGoesIdleInEveryStateAndALateResultNeverPastes)
{
    {
        SCOPED_TRACE("idle");
        vm->cancelRecording();
        EXPECT_EQ(vm->state(), State::idle());
    }
    {
        SCOPED_TRACE("recording");
        record();
        vm->cancelRecording();
        EXPECT_EQ(vm->state(), State::idle());
        EXPECT_FALSE(recorder.isRecording());
    }
    {
        SCOPED_TRACE("processing, while the recorder stops");
        record();
        vm->toggleRecording();
        ASSERT_EQ(vm->state(), State::processing());
        vm->cancelRecording();
        EXPECT_EQ(vm->state(), State::idle());
        drive([] { return false; }, 500);
        EXPECT_EQ(vm->state(), State::idle());
        EXPECT_EQ(ai.requests(), 0) << "the stopped file is not transcribed";
        EXPECT_FALSE(vm->lastRecordedAudioURL());
    }
    {
        SCOPED_TRACE("processing, while the answer is on its way");
        ai.answerAlways(AIStack::transcriptionAnswer(QStringLiteral("too late"), 300));
        record();
        vm->toggleRecording();
        ASSERT_TRUE(settle([this] { return ai.requests() == 1; }));
        vm->cancelRecording();
        EXPECT_EQ(vm->state(), State::idle());
        EXPECT_FALSE(vm->lastRecordedAudioURL());
        drive([] { return false; }, 800);
        EXPECT_TRUE(paste.texts.isEmpty());
        EXPECT_TRUE(history.transcripts().isEmpty());
        EXPECT_EQ(vm->state(), State::idle());
        EXPECT_EQ(ai.requests(), 1) << "the request was aborted, not retried";
    }
    {
        SCOPED_TRACE("error");
        ai.answerAlways(
            FakeAIService::Answer::json(401, QByteArray(R"({"error":{"message":"x"}})")));
        record();
        vm->toggleRecording();
        ASSERT_TRUE(waitForError());
        vm->cancelRecording();
        EXPECT_EQ(vm->state(), State::idle());
        EXPECT_FALSE(vm->lastRecordedAudioURL());
        vm->toggleRecording();
        EXPECT_EQ(vm->state(), State::recording()) << "idle again: the toggle starts anew";
        vm->cancelRecording();
    }
}

TEST_F(RecordingViewModelTest, AResultForAnOlderRecordingLeavesTheNewerOneAlone)
{
    ai.answerAlways(AIStack::transcriptionAnswer(QStringLiteral("first dictation"), 300));
    record();
    vm->toggleRecording();
    ASSERT_TRUE(settle([this] { return ai.requests() == 1; }));
    vm->startRecording();
    ASSERT_EQ(vm->state(), State::recording());
    settle([] { return false; }, 800);
    scope.clock.advance(1000);
    EXPECT_EQ(vm->state(), State::recording());
    EXPECT_TRUE(paste.texts.isEmpty());
    EXPECT_TRUE(history.transcripts().isEmpty());
    EXPECT_TRUE(recorder.isRecording());
}

TEST_F(RecordingViewModelTest, TwentyPressesInOneSecondLeaveOneConsistentDictation)
{
    ai.answerAlways(AIStack::transcriptionAnswer(QStringLiteral("quick"), 20));
    int concurrentMax = 0;
    for (int press = 0; press < 20; ++press) {
        vm->toggleRecording();
        settle([] { return false; }, 15);
        scope.clock.advance(50);
        concurrentMax = std::max(concurrentMax, int(recorder.isRecording()));
        // A stop that arrives while the input is still starting waits for it under
        // "processing", so only then may the recorder run outside "recording".
        if (vm->state() == State::recording()) {
            EXPECT_TRUE(recorder.isRecording()) << "press " << press;
        } else if (recorder.isRecording()) {
            EXPECT_EQ(vm->state(), State::processing()) << "press " << press;
        }
    }
    if (vm->state() == State::recording()) {
        vm->toggleRecording();
    }
    ASSERT_TRUE(drive([this] { return vm->state() == State::idle(); }));
    EXPECT_LE(concurrentMax, 1);
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(history.transcripts().size(), paste.texts.size());
    EXPECT_EQ(ai.requests(), history.transcripts().size());
    EXPECT_GE(history.transcripts().size(), 1);
}

TEST_F(RecordingViewModelTest, ARecordingWithoutAFileEndsIdleWithoutAMessage)
{
    engine.holdAfter(0);
    Log::Capture log;
    record();
    vm->toggleRecording();
    ASSERT_TRUE(settle([this] { return vm->state() == State::idle(); }));
    EXPECT_TRUE(log.contains(QStringLiteral("] FAILED - No audio URL returned")));
    EXPECT_FALSE(vm->statusMessage());
    EXPECT_FALSE(vm->lastRecordedAudioURL());
    EXPECT_EQ(ai.requests(), 0);
    engine.release();
}

TEST_F(RecordingViewModelTest, ARecorderThatCannotStartEndsIdleWithAMessage)
{
    engine.setFailStart(true);
    vm->toggleRecording();
    ASSERT_TRUE(settle([this] { return vm->state() == State::idle(); }));
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("✗ Recording failed. Start again."));
    EXPECT_EQ(vm->messageType(), MessageType::error);
    scope.clock.advance(5000);
    EXPECT_FALSE(vm->statusMessage());
}

TEST_F(RecordingViewModelTest, MessagesReplaceEachOtherAndExpireOnTheirOwnTimer)
{
    vm->showMessage(QStringLiteral("sticky"), MessageType::error, true);
    vm->showMessage(QStringLiteral("short"), MessageType::success, false, {}, 1.5);
    EXPECT_FALSE(vm->messagePersistent());
    scope.clock.advance(1500);
    EXPECT_FALSE(vm->statusMessage());
    EXPECT_EQ(vm->messageType(), MessageType::neutral);

    vm->showMessage(
        QStringLiteral("a"), MessageType::success, false, [] {}, 1.0);
    vm->clearMessage();
    EXPECT_FALSE(vm->statusMessage());
    EXPECT_FALSE(vm->messageAction());
    EXPECT_EQ(scope.clock.pendingCount(), 0);
}

TEST_F(RecordingViewModelTest, DictionaryChangesReachTheServiceBeforeTheNextDictation)
{
    ai.env.defaults.set(QStringLiteral("customDictionary"), QStringLiteral("Zundra, Tavrin"));
    ai.env.defaults.set(QStringLiteral("customInstructions"), QStringLiteral("be brief"));
    settle([this] { return ai.transcription->terms() == QStringLiteral("Zundra, Tavrin"); });
    EXPECT_EQ(ai.transcription->terms(), QStringLiteral("Zundra, Tavrin"));
    EXPECT_EQ(ai.transcription->instructions(), QStringLiteral("be brief"));

    dictateUntilPaste();
    const QString body = QString::fromUtf8(ai.service.requests("/chat/completions").back().body);
    EXPECT_TRUE(body.contains(QStringLiteral("Zundra, Tavrin")));

    // Only a String is a dictionary, as the prompt's settings read it: a number edited into the
    // settings file is none, not "42".
    ai.env.defaults.set(VoiceToTextConfig::customDictionaryKey, 42);
    settle([this] { return ai.transcription->terms().isEmpty(); });
    EXPECT_EQ(ai.transcription->terms(), QString());
}

TEST(RecordingFailureTextTest, EveryErrorHasItsText)
{
    auto text = [](auto error, bool *opensSettings = nullptr) {
        RecordingViewModel::Action action;
        const QString result
            = RecordingViewModel::failureText(std::make_exception_ptr(error), &action);
        if (opensSettings) {
            *opensSettings = bool(action);
        }
        return result;
    };
    EXPECT_EQ(text(AIError::networkError(std::make_exception_ptr(std::runtime_error("x")))),
        QStringLiteral("Network error - check connection"));
    EXPECT_EQ(
        text(AIError::rateLimited(std::nullopt)), QStringLiteral("Rate limited - try again later"));
    EXPECT_EQ(text(AIError::rateLimited(7.9)), QStringLiteral("Rate limited - wait 7s"));
    bool opens = false;
    EXPECT_EQ(text(AIError::noAPIKey(), &opens),
        QStringLiteral("API key not set - tap to open Settings"));
    EXPECT_TRUE(opens);
    EXPECT_EQ(
        text(AIError::invalidAPIKey(), &opens), QStringLiteral("Invalid API key - check Settings"));
    EXPECT_TRUE(opens);
    EXPECT_EQ(text(AIError::emptyResponse(), &opens), QStringLiteral("No transcription returned"));
    EXPECT_FALSE(opens);
    EXPECT_EQ(text(AIError::timeout()), QStringLiteral("Request timed out - try again"));
    EXPECT_EQ(text(AIError::audioEncodingFailed()), QStringLiteral("Audio encoding failed"));
    for (const AIError &own : {AIError::modelNotAvailable(QStringLiteral("m")),
             AIError::invalidResponse(QStringLiteral("bad")),
             AIError::serverError(502, std::nullopt), AIError::cancelled()}) {
        EXPECT_EQ(text(own), own.message());
    }
    EXPECT_EQ(
        text(TranscriptionError::invalidResponse()), QStringLiteral("Invalid server response"));
    EXPECT_EQ(text(TranscriptionError::streamCreationFailed()),
        QStringLiteral("Failed to start recording stream"));
    const struct
    {
        int status;
        const char *message;
        const char *text;
    } api[] = {
        {400, "Terms exceed 1000 characters", "Dictionary too long (max 1,000 characters)"},
        {400, "Instructions exceed 1000", "Instructions too long (max 1,000 characters)"},
        {400, "No audio data", "No audio recorded"},
        {400, "no audio data", "Transcription failed: no audio data"},
        {499, "odd", "Transcription failed: odd"},
        {500, "odd", "Server error - try again"},
    };
    for (const auto &c : api) {
        EXPECT_EQ(text(TranscriptionError::apiError(c.status, QString::fromUtf8(c.message))),
            QString::fromUtf8(c.text));
    }
    EXPECT_EQ(text(TranscriptionError::fileUnreadable(QStringLiteral("No such file"))),
        QStringLiteral("Network error - check connection"));
    EXPECT_EQ(
        text(std::runtime_error("anything")), QStringLiteral("Network error - check connection"));
}

// A recording on a disk that takes nothing, or only the WAV file. These run in a mount
// namespace of their own (RecordingOnAFullDisk below starts them there), where the recordings
// folder is a small tmpfs: its inode count decides what fits, and a remount frees it again.
namespace {
void mountRecordings(unsigned long flags, const char *options)
{
    const QString folder = Paths::recordingsDir();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray path = QFile::encodeName(folder);
    ASSERT_EQ(::mount("tmpfs", path.constData(), "tmpfs", 0, options), 0) << strerror(errno);
    if (flags != 0) {
        ASSERT_EQ(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | flags, options), 0)
            << strerror(errno);
    }
}

void remountWithRoom()
{
    const QByteArray path = QFile::encodeName(Paths::recordingsDir());
    ASSERT_EQ(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT, "nr_inodes=100"), 0)
        << strerror(errno);
}

QStringList recordingFiles()
{
    return QDir(Paths::recordingsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

struct NothingWritten
{
    const char *name;
    unsigned long flags;
    // One inode, the folder's own: no file can be made.
    const char *options;
    QString systemWords;
};

const NothingWritten nothingWrittenCases[] = {
    {"FullDisk", 0, "nr_inodes=1", QStringLiteral("No space left on device")},
    {"ReadOnly", MS_RDONLY, "nr_inodes=100", QStringLiteral("Read-only file system")},
};
} // namespace

TEST_F(RecordingViewModelTest, DISABLED_InNamespace_NothingWrittenIsToldAndKeptForARetry)
{
    for (const NothingWritten &disk : nothingWrittenCases) {
        SCOPED_TRACE(disk.name);
        mountRecordings(disk.flags, disk.options);
        const int requestsBefore = ai.requests();
        Log::Capture log;
        record();
        vm->toggleRecording();
        ASSERT_TRUE(waitForError()) << log.lines().join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(vm->statusMessage());
        EXPECT_EQ(*vm->statusMessage(), RecordingViewModel::unsavedRecordingText(disk.systemWords));
        EXPECT_EQ(vm->messageType(), MessageType::error);
        EXPECT_TRUE(recorder.holdsUnsavedRecording());
        EXPECT_EQ(recordingFiles(), QStringList());
        EXPECT_EQ(ai.requests(), requestsBefore);

        // Still no room: the retry says so again and keeps the recording.
        const int before = stateNotifications;
        vm->toggleRecording();
        ASSERT_TRUE(drive(
            [&] { return stateNotifications >= before + 2 && vm->state() == State::error(); }));
        EXPECT_TRUE(recorder.holdsUnsavedRecording());
        EXPECT_EQ(ai.requests(), requestsBefore);

        // Room again: the same retry saves it, transcribes it and pastes the text.
        remountWithRoom();
        vm->toggleRecording();
        ASSERT_TRUE(drive([&] { return paste.texts.size() == 1; }))
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(paste.texts.first(), QStringLiteral("Hello from the fake service"));
        EXPECT_FALSE(recorder.holdsUnsavedRecording());
        ASSERT_FALSE(history.transcripts().isEmpty());
        const auto saved = TranscriptHistoryManager::ownRecordingPath(
            history.transcripts().first().audioFileURL);
        ASSERT_TRUE(saved);
        EXPECT_TRUE(log.contains(QStringLiteral("💾 Saved the recording kept in memory: ")));
        ASSERT_TRUE(drive([&] { return vm->state() == State::idle(); }));
        paste.texts.clear();
        history.clearAll();
        const QByteArray path = QFile::encodeName(Paths::recordingsDir());
        ASSERT_EQ(::umount(path.constData()), 0) << strerror(errno);
    }
}

// What could not be written is the only copy of what was said: a cancel of the retry offer and
// a newer dictation keep it, and once there is room it is written, by the retry or on its own,
// into the history for its row's retry.
TEST_F(RecordingViewModelTest, DISABLED_InNamespace_ACancelKeepsTheUnwrittenRecordingForLater)
{
    mountRecordings(0, "nr_inodes=1");
    QStringList shown;
    QObject::connect(vm.get(), &RecordingViewModel::messageChanged, vm.get(), [&] {
        if (vm->statusMessage()) {
            shown.append(*vm->statusMessage());
        }
    });
    const int requestsBefore = ai.requests();
    Log::Capture log;
    const auto failedSaves = [&] {
        return log.lines().filter(QStringLiteral("❌ Error during audio conversion: ")).size();
    };
    record();
    vm->toggleRecording();
    ASSERT_TRUE(waitForError()) << log.lines().join(QLatin1Char('\n')).toStdString();
    vm->cancelRecording();
    EXPECT_EQ(vm->state(), State::idle());
    ASSERT_TRUE(vm->statusMessage());
    EXPECT_EQ(*vm->statusMessage(), RecordingViewModel::keptInMemoryText);
    EXPECT_EQ(recorder.unsavedRecordingCount(), 1);

    // Still no room: it is tried again and again, and kept.
    const qsizetype failed = failedSaves();
    ASSERT_TRUE(drive([&] { return failedSaves() >= failed + 2; }));
    EXPECT_EQ(recorder.unsavedRecordingCount(), 1);
    EXPECT_TRUE(history.transcripts().isEmpty());

    // A newer dictation that cannot be written either: both are held.
    record();
    vm->toggleRecording();
    ASSERT_TRUE(waitForError());
    EXPECT_EQ(recorder.unsavedRecordingCount(), 2);

    // Room again: the retry writes both and transcribes the newer; the older enters the
    // history untranscribed.
    remountWithRoom();
    vm->toggleRecording();
    ASSERT_TRUE(drive([&] { return paste.texts.size() == 1; }))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(recorder.holdsUnsavedRecording());
    EXPECT_EQ(ai.requests(), requestsBefore + 1);
    ASSERT_EQ(history.transcripts().size(), 2);
    QStringList texts;
    for (const TranscriptItem &item : history.transcripts()) {
        texts.append(item.transcriptionText);
        const auto file = TranscriptHistoryManager::ownRecordingPath(item.audioFileURL);
        ASSERT_TRUE(file);
        EXPECT_TRUE(QFileInfo::exists(*file));
    }
    texts.sort();
    EXPECT_EQ(texts,
        QStringList(
            {QStringLiteral("(not transcribed)"), QStringLiteral("Hello from the fake service")}));
    ASSERT_TRUE(drive([&] { return vm->state() == State::idle(); }));

    // A cancel, then room before the user does anything: it is written on its own.
    const QByteArray path = QFile::encodeName(Paths::recordingsDir());
    ASSERT_EQ(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
    record();
    vm->toggleRecording();
    ASSERT_TRUE(waitForError());
    vm->cancelRecording();
    ASSERT_EQ(::mount(nullptr, path.constData(), nullptr, MS_REMOUNT, nullptr), 0)
        << strerror(errno);
    shown.clear();
    ASSERT_TRUE(drive([&] { return history.transcripts().size() == 3; }));
    EXPECT_EQ(
        history.transcripts().first().transcriptionText, RecordingViewModel::notTranscribedText);
    EXPECT_FALSE(recorder.holdsUnsavedRecording());
    EXPECT_TRUE(shown.contains(RecordingViewModel::keptRecordingSavedText))
        << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ai.requests(), requestsBefore + 1);
    EXPECT_EQ(paste.texts.size(), 1);
    history.clearAll();
    ASSERT_EQ(::umount(path.constData()), 0) << strerror(errno);
}

// A quit is the last chance for what is only in memory: written if there is room, and said in
// the log if not.
TEST_F(RecordingViewModelTest, DISABLED_InNamespace_AQuitWritesWhatIsKeptInMemory)
{
    mountRecordings(0, "nr_inodes=1");
    Log::Capture log;
    for (int i = 0; i < 2; ++i) {
        record();
        vm->toggleRecording();
        ASSERT_TRUE(waitForError()) << log.lines().join(QLatin1Char('\n')).toStdString();
        vm->cancelRecording();
    }
    ASSERT_EQ(recorder.unsavedRecordingCount(), 2);
    vm->saveRecordingBeforeQuit();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "⚠️ 2 recording(s) kept in memory could not be written before quitting")));
    EXPECT_EQ(recorder.unsavedRecordingCount(), 2);

    remountWithRoom();
    vm->saveRecordingBeforeQuit();
    EXPECT_FALSE(recorder.holdsUnsavedRecording());
    ASSERT_EQ(history.transcripts().size(), 2);
    for (const TranscriptItem &item : history.transcripts()) {
        EXPECT_EQ(item.transcriptionText, RecordingViewModel::notTranscribedText);
        const auto file = TranscriptHistoryManager::ownRecordingPath(item.audioFileURL);
        ASSERT_TRUE(file);
        EXPECT_TRUE(QFileInfo::exists(*file));
    }
    history.clearAll();
    const QByteArray path = QFile::encodeName(Paths::recordingsDir());
    ASSERT_EQ(::umount(path.constData()), 0) << strerror(errno);
}

// Two inodes: the folder's and the streamed WAV file's; the compressed copy gets none. Either
// encoder fails in the system's words, and the bar says where the WAV file is.
TEST_F(RecordingViewModelTest, DISABLED_InNamespace_AFailedConversionHandsOnTheWavFile)
{
    for (const AudioFormat format : {AudioFormat::opus, AudioFormat::aac}) {
        SCOPED_TRACE(AudioFormats::label(format).toStdString());
        audio.setPreferredAudioFormat(format);
        mountRecordings(0, "nr_inodes=2");
        // Every message as it is shown: the drive loop moves the fake clock on while the
        // transcription runs, and under load enough of it passes for the message to time out.
        QStringList shown;
        const QMetaObject::Connection watch
            = QObject::connect(vm.get(), &RecordingViewModel::messageChanged, vm.get(), [&] {
                  if (vm->statusMessage()) {
                      shown.append(*vm->statusMessage());
                  }
              });
        Log::Capture log;
        record();
        vm->toggleRecording();
        ASSERT_TRUE(drive([&] { return paste.texts.size() == 1; }))
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("❌ Error during audio conversion: ")));
        EXPECT_TRUE(shown.contains(RecordingViewModel::conversionFailedText(
            QStringLiteral("No space left on device"), Paths::recordingsDir())))
            << shown.join(QLatin1Char('\n')).toStdString();
        const QStringList files = recordingFiles();
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files.first().endsWith(QStringLiteral(".wav")));
        ASSERT_FALSE(history.transcripts().isEmpty());
        EXPECT_EQ(history.transcripts().first().audioFileURL,
            QUrl::fromLocalFile(Paths::recordingsDir() + QLatin1Char('/') + files.first()));
        ASSERT_TRUE(drive([&] { return vm->state() == State::idle(); }));
        QObject::disconnect(watch);
        paste.texts.clear();
        history.clearAll();
        const QByteArray path = QFile::encodeName(Paths::recordingsDir());
        ASSERT_EQ(::umount(path.constData()), 0) << strerror(errno);
        QDir(Paths::recordingsDir()).removeRecursively();
    }
}

// An M4A file in a folder that takes nothing, or whose disk fills while it is written: the
// system's words, never FFmpeg's own text.
TEST_F(RecordingViewModelTest, DISABLED_InNamespace_AnM4aFileThatCannotBeWrittenSaysWhy)
{
    const struct
    {
        const char *name;
        unsigned long flags;
        const char *options;
        QString error;
    } cases[] = {
        {"read-only folder", MS_RDONLY, "nr_inodes=100", QStringLiteral("Read-only file system")},
        {"no inode left", 0, "nr_inodes=1", QStringLiteral("No space left on device")},
        // The file is made, its data fills the 8 KiB.
        {"disk fills", 0, "size=8k,nr_inodes=100", QStringLiteral("No space left on device")},
    };
    std::vector<float> samples(CompressedAudioEncoder::sourceRate * 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * float(std::sin(2 * M_PI * 300 * double(i) / 16000.0));
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mountRecordings(c.flags, c.options);
        {
            // Gone before the unmount: a failed file stays open until then.
            AacFileEncoder encoder;
            QString error;
            const bool written
                = encoder.open(Paths::recordingsDir() + QStringLiteral("/a.m4a"), &error)
                && encoder.write(samples.data(), qint64(samples.size()), &error)
                && encoder.finish(&error);
            EXPECT_FALSE(written);
            EXPECT_EQ(error, c.error);
        }
        const QByteArray path = QFile::encodeName(Paths::recordingsDir());
        ASSERT_EQ(::umount(path.constData()), 0) << strerror(errno);
    }
}

// Starts the tests above in a mount namespace of their own, in a root of their own.
TEST(RecordingOnAFullDisk, IsToldAndNothingIsLost)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs root and unshare for a mount namespace";
    QTemporaryDir root;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_ROOT"), root.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=*DISABLED_InNamespace_*")});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 5 tests.")) << output.toStdString();
}

// What a crash left behind comes back as history rows to transcribe, told once in the bar.
TEST_F(RecordingViewModelTest, RecoveredRecordingsEnterTheHistoryUntranscribedAndAreToldOnce)
{
    const QString folder = Paths::recordingsDir();
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray header = RecordingFiles::createWAVHeader(1, 16, 16000);
    for (const char *name : {".recording-a.wav.partial", ".recording-b.wav.partial"}) {
        QFile partial(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write(header + QByteArray(32000, '\x10'));
    }
    Log::Capture log;
    bool done = false;
    RecordingRecovery::recoverInBackground(AudioFormat::opus)
        .then(vm.get(), [&](const QList<RecordingRecovery::Recovered> &recovered) {
            vm->addRecoveredRecordings(recovered);
            done = true;
        });
    ASSERT_TRUE(settle([&] { return done; }));
    ASSERT_EQ(history.transcripts().size(), 2);
    for (const TranscriptItem &item : history.transcripts()) {
        EXPECT_EQ(item.transcriptionText, QStringLiteral("(not transcribed)"));
        const auto path = TranscriptHistoryManager::ownRecordingPath(item.audioFileURL);
        ASSERT_TRUE(path) << "the row's retry transcribes only files it owns";
        EXPECT_TRUE(path->endsWith(QStringLiteral(".opus")));
        ASSERT_TRUE(item.audioDuration);
        EXPECT_NEAR(*item.audioDuration, 1.0, 0.01);
        EXPECT_EQ(item.wordCount, 0);
    }
    EXPECT_EQ(vm->statusMessage(), QStringLiteral("Recovered a recording from the last session"));
    EXPECT_EQ(vm->messageType(), MessageType::info);
    EXPECT_EQ(log.count(QStringLiteral("🩹 Recovered an interrupted recording: ")), 2);

    // Nothing left to recover: nothing added, nothing said.
    vm->clearMessage();
    done = false;
    RecordingRecovery::recoverInBackground(AudioFormat::opus)
        .then(vm.get(), [&](const QList<RecordingRecovery::Recovered> &recovered) {
            vm->addRecoveredRecordings(recovered);
            done = true;
        });
    ASSERT_TRUE(settle([&] { return done; }));
    EXPECT_EQ(history.transcripts().size(), 2);
    EXPECT_FALSE(vm->statusMessage());
}
