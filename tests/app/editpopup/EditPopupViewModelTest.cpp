/*
 * Drives the edit popup's model through typed instructions, shortcuts and voice, and checks its
 * state along with the requests that reach the fake AI service. Each run moves the state to
 * processing and later to a result or an error, so the tests start an action, run the event loop
 * until the state changes and then compare. Table tests build a new fixture for each row, which
 * keeps queued answers and request counts apart. The voice tests share a helper that records from
 * memory and leaves the transcription running.
 */
#include "tests/app/editpopup/EditPopupFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Case = EditPopupState::Case;

const QString noKey = QStringLiteral(
    "AI processing failed: No OpenRouter API key configured. Add your key in Settings > AI.");

// The template names the placeholder twice, so replacing only the first occurrence would show in
// the request.
AIShortcut shortcut(const QString &name, std::optional<QString> modelOverride = std::nullopt)
{
    return AIShortcut {QUuid::createUuid(), name,
        QStringLiteral("Fix: {{selectedText}} (again: {{selectedText}})"), QStringLiteral("✏️"),
        modelOverride};
}

TEST(EditPopupViewModel, PromptsAreSentAsBuilt)
{
    // run starts the action on the model and sent is the exact user message expected at the
    // service. The first row spells the whole prompt out; the row with blanks can therefore build
    // its expectation with instructionPrompt().
    struct Row
    {
        const char *name;
        std::function<QCoro::Task<>(EditPopupViewModel &)> run;
        QString sent;
    };
    const Row rows[] = {
        {"typed instruction",
            [](EditPopupViewModel &m) {
                m.setPromptText(QStringLiteral("fix typos"));
                return m.submit();
            },
            QStringLiteral(
                "Apply the following instruction to the text below.\n\nInstruction: fix typos\n\n"
                "Text:\nteh quick brown fox\n\nReturn only the transformed text without any "
                "explanations.")},
        {"blanks are sent unchanged",
            [](EditPopupViewModel &m) {
                m.setPromptText(QStringLiteral("  "));
                return m.submit();
            },
            EditPopupViewModel::instructionPrompt(
                QStringLiteral("  "), QStringLiteral("teh quick brown fox"))},
        {"shortcut fills every placeholder",
            [](EditPopupViewModel &m) { return m.applyShortcut(shortcut(QStringLiteral("Fix"))); },
            QStringLiteral("Fix: teh quick brown fox (again: teh quick brown fox)")},
    };
    for (const Row &row : rows) {
        PopupFixture f;
        f.ai.answerAlways(PopupFixture::answer(QStringLiteral(" The quick brown fox\n")));
        // The returned task is not awaited. The action runs up to its first wait within this call,
        // which is why the state can be checked for processing right after it.
        row.run(*f.model);
        EXPECT_EQ(f.model->state().kind, Case::processing) << row.name;
        ASSERT_TRUE(f.settled()) << row.name;
        // The blank at the start and the line break at the end are kept: unlike a transcription, a
        // transformed text is not trimmed.
        EXPECT_EQ(
            f.model->state(), EditPopupState::result(QStringLiteral(" The quick brown fox\n")))
            << row.name;
        ASSERT_EQ(f.chats().size(), 1u) << row.name;
        EXPECT_EQ(PopupFixture::userMessage(f.chats()[0]), row.sent) << row.name;
        const QJsonArray messages
            = f.chats()[0].jsonBody().value(QStringLiteral("messages")).toArray();
        EXPECT_EQ(messages.size(), 1) << row.name << ": no system prompt";
    }
}

TEST(EditPopupViewModel, SubmitNeedsAnInstructionAndASelection)
{
    PopupFixture f;
    f.ai.answerAlways(PopupFixture::answer(QStringLiteral("done")));
    // The first call has a selection but no instruction, the next two have an instruction but no
    // selection. All are dropped silently and leave the state idle.
    f.model->submit();
    f.model->setPromptText(QStringLiteral("shorter"));
    f.model->setSelectedText({});
    f.model->submit();
    f.model->processInstruction(QStringLiteral("shorter"));
    EXPECT_EQ(f.model->state(), EditPopupState::idle());
    // The marker: a run that does go out is the first request the service sees.
    f.model->setSelectedText(QStringLiteral("text"));
    f.model->submit();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.chats().size(), 1u);

    // A shortcut without a selection reports an error at once, where submit() stays silent. The
    // request count remains 1.
    f.model->setSelectedText({});
    f.model->applyShortcut(shortcut(QStringLiteral("Fix")));
    EXPECT_EQ(f.model->state(), EditPopupState::error(QStringLiteral("No text selected")));
    EXPECT_EQ(f.chats().size(), 1u);
}

TEST(EditPopupViewModel, AnOverrideMustMatchACatalogueIdExactly)
{
    struct Row
    {
        const char *name;
        // Receives the id of the second catalogue model and returns the override to put into the
        // shortcut.
        std::function<std::optional<QString>(const QString &)> overrideOf;
        bool usesOverride;
    };
    const Row rows[] = {
        {"exact id", [](const QString &id) { return std::optional(id); }, true},
        {"other letter case", [](const QString &id) { return std::optional(id.toUpper()); }, false},
        {"not in the catalogue",
            [](const QString &) { return std::optional(QStringLiteral("acme/none")); }, false},
        {"no override", [](const QString &) { return std::optional<QString>(); }, false},
    };
    for (const Row &row : rows) {
        PopupFixture f;
        const QString fallback = f.config->defaultTransformModel().id;
        const QString other = QStringLiteral("acme/Writer-1");
        // If both ids were equal, the check below could not tell which model was used.
        ASSERT_NE(fallback, other);
        f.ai.answerAlways(PopupFixture::answer(QStringLiteral("ok")));
        f.model->applyShortcut(shortcut(QStringLiteral("Fix"), row.overrideOf(other)));
        ASSERT_TRUE(f.settled()) << row.name;
        ASSERT_EQ(f.chats().size(), 1u) << row.name;
        EXPECT_EQ(PopupFixture::modelOf(f.chats()[0]), row.usesOverride ? other : fallback)
            << row.name;
    }
}

TEST(EditPopupViewModel, WithoutAKeyNothingIsSent)
{
    PopupFixture f;
    // The key is taken away after the model was built and given back at the end, and the same
    // model notices both changes. It must therefore be looked up when needed, not kept from
    // construction.
    f.ai.setKey(std::nullopt);
    EXPECT_FALSE(*runTask(f.model->isAIConfigured()).value);
    f.model->setPromptText(QStringLiteral("shorter"));
    f.model->submit();
    ASSERT_TRUE(f.settled());
    EXPECT_EQ(f.model->state(), EditPopupState::error(noKey));
    f.model->applyShortcut(shortcut(QStringLiteral("Fix")));
    ASSERT_TRUE(f.settle([&] { return f.model->state().kind == Case::error; }));
    EXPECT_EQ(f.model->state(), EditPopupState::error(noKey));
    EXPECT_EQ(f.chats().size(), 0u);

    f.ai.setKey(QStringLiteral("sk-or-v1-popup"));
    EXPECT_TRUE(*runTask(f.model->isAIConfigured()).value);
}

TEST(EditPopupViewModel, ApplyHandsTheAnswerOnlyFromAResult)
{
    PopupFixture f;
    // Both callbacks write into one list, so the order is checked as well: the text is replaced
    // before the popup is dismissed.
    QStringList calls;
    f.model->onReplaceText
        = [&](const QString &text) { calls << QStringLiteral("replace:") + text; };
    f.model->onDismiss = [&] { calls << QStringLiteral("dismiss"); };
    for (const EditPopupState &state : {EditPopupState::idle(), EditPopupState::processing(),
             EditPopupState::recording(), EditPopupState::error(QStringLiteral("x"))}) {
        // Sets the state directly, without a run, to reach each case that has nothing to apply.
        f.model->setState(state);
        f.model->applyResult();
    }
    EXPECT_TRUE(calls.isEmpty());
    f.model->setState(EditPopupState::result(QStringLiteral("fixed")));
    f.model->applyResult();
    EXPECT_EQ(calls, QStringList({"replace:fixed", "dismiss"}));
    // Applying does not consume the result; the state stays as it was.
    EXPECT_EQ(f.model->state(), EditPopupState::result(QStringLiteral("fixed")));
}

// A late answer must not overwrite what the user moved on to, and its request is dropped.
TEST(EditPopupViewModel, TheLastStartedRunWinsAndLeavingARunDropsIt)
{
    // after is what the user does while the first request is still waiting for its answer, and
    // expected is the state that must last.
    struct Row
    {
        const char *name;
        std::function<void(PopupFixture &)> after;
        EditPopupState expected;
    };
    const Row rows[] = {
        {"cancel", [](PopupFixture &f) { f.model->cancel(); }, EditPopupState::idle()},
        {"discard or try again", [](PopupFixture &f) { f.model->dropResult(); },
            EditPopupState::idle()},
        {"a second shortcut",
            [](PopupFixture &f) {
                f.model->applyShortcut(shortcut(QStringLiteral("Second")));
                ASSERT_TRUE(f.settle([&] { return f.model->state().kind == Case::result; }));
            },
            EditPopupState::result(QStringLiteral("second"))},
    };
    for (const Row &row : rows) {
        PopupFixture f;
        // Answers are handed out in the order of arrival: the first request gets the one held back
        // for 400 ms, a second one gets its answer without delay.
        f.ai.service.enqueue(
            "/chat/completions", PopupFixture::answer(QStringLiteral("first"), 400));
        f.ai.service.enqueue("/chat/completions", PopupFixture::answer(QStringLiteral("second")));
        f.model->applyShortcut(shortcut(QStringLiteral("First")));
        // The first request must have reached the service before the user moves on. Otherwise a
        // second shortcut could take the answer meant for the first.
        ASSERT_TRUE(f.settle([&] { return f.chats().size() == 1; })) << row.name;
        row.after(f);
        ASSERT_TRUE(f.idleNetwork()) << row.name << ": the first request was not aborted";
        // The first answer would have arrived by now had it been waited for.
        PopupFixture::settle([] { return false; }, 500);
        EXPECT_EQ(f.model->state(), row.expected) << row.name;
    }
}

class EditPopupVoice : public ::testing::Test
{
protected:
    // Records one instruction from start to stop. The engine has to be ready and its buffer
    // delivered before the stop, or there would be no sound to transcribe; the clock then moves on
    // by 1.5 s. On return the state is processing, and the caller waits for the outcome.
    void speak()
    {
        f.model->startVoiceInstruction();
        ASSERT_EQ(f.model->state(), EditPopupState::recording());
        ASSERT_TRUE(f.settle([&] { return f.recorder.isEngineReady(); }));
        f.engine.waitUntilDelivered();
        f.scope.clock.advance(1500);
        f.model->stopVoiceInstruction();
        EXPECT_EQ(f.model->state(), EditPopupState::processing());
    }
    PopupFixture f;
};

TEST_F(EditPopupVoice, TheTranscriptRunsAsTheInstructionAndStaysOutOfTheField)
{
    // Transcription and transformation use the same endpoint, so the order of the two answers
    // decides which step gets which.
    f.ai.service.enqueue(
        "/chat/completions", AIStack::transcriptionAnswer(QStringLiteral("make it formal")));
    f.ai.service.enqueue(
        "/chat/completions", PopupFixture::answer(QStringLiteral("The quick brown fox.")));
    f.model->setPromptText(QStringLiteral("typed"));
    speak();
    // Waiting for either ending lets an error show up in the comparison below instead of as a
    // timeout.
    ASSERT_TRUE(f.settle([&] {
        return f.model->state().kind == Case::result || f.model->state().kind == Case::error;
    }));
    EXPECT_EQ(f.model->state(), EditPopupState::result(QStringLiteral("The quick brown fox.")));
    ASSERT_EQ(f.chats().size(), 2u);
    EXPECT_EQ(PopupFixture::userMessage(f.chats()[1]),
        EditPopupViewModel::instructionPrompt(
            QStringLiteral("make it formal"), QStringLiteral("teh quick brown fox")));
    // The spoken instruction neither replaces the typed text nor is mixed with it.
    EXPECT_EQ(f.model->promptText(), QStringLiteral("typed"));
}

TEST_F(EditPopupVoice, WithoutASelectionItEndsInNoTextSelected)
{
    // The selection is only checked once the transcript is there, so the one request counted below
    // is the transcription.
    f.ai.answerAlways(AIStack::transcriptionAnswer(QStringLiteral("make it formal")));
    f.model->setSelectedText({});
    speak();
    ASSERT_TRUE(f.settle([&] { return f.model->state().kind == Case::error; }));
    EXPECT_EQ(f.model->state(), EditPopupState::error(QStringLiteral("No text selected")));
    EXPECT_EQ(f.chats().size(), 1u);
}

TEST_F(EditPopupVoice, WithoutAKeyTheTranscriptionFails)
{
    f.ai.setKey(std::nullopt);
    speak();
    ASSERT_TRUE(f.settle([&] { return f.model->state().kind == Case::error; }));
    // The prefix names the step that failed: here it is the transcription, while a typed
    // instruction without a key reports that AI processing failed.
    EXPECT_EQ(f.model->state(),
        EditPopupState::error(QStringLiteral("Transcription failed: No OpenRouter API key "
                                             "configured. Add your key in Settings > AI.")));
    EXPECT_EQ(f.chats().size(), 0u);
}

TEST_F(EditPopupVoice, CancelWhileRecordingStopsTheRecorder)
{
    f.model->startVoiceInstruction();
    // Ensures that the cancel meets a running engine and not one still starting.
    ASSERT_TRUE(f.settle([&] { return f.recorder.isEngineReady(); }));
    f.model->cancel();
    EXPECT_EQ(f.model->state(), EditPopupState::idle());
    // The state is idle as soon as cancel() returns, but the recorder may need the event loop to
    // stop, hence the wait. Nothing recorded so far is sent for transcription.
    ASSERT_TRUE(f.settle([&] { return !f.recorder.isRecording(); }));
    EXPECT_EQ(f.chats().size(), 0u);
}

} // namespace
