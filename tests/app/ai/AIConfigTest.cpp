/*
 * Checks how AIConfig keeps the model choices, the custom prompt and the API key, and how it
 * reports on the key. Settings go to a defaults store and the key to a key store, and a second
 * config built over the same stores shows what was really saved. The key status and the last
 * keyring error are published through signals, which the tests count with spies. The last two
 * tests hold a keyring read at a gate while a write overtakes it, to prove that a late read result
 * can't replace the newer status.
 */
#include "AITestSupport.h"

#include "app/ai/AIModel.h"
#include "platform/core/Log.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {
// The name under which the test key store files the key, service and account joined by a slash.
// Tests use it to look at or change the stored item behind the config's back.
const QString itemId
    = AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey;
}

TEST(AIConfigTest, FirstStartUsesTheDefaultsAndWritesNoModelKey)
{
    AITestEnvironment env;
    EXPECT_EQ(env.config.defaultVoiceModelId(), QStringLiteral("google/gemini-3-flash-preview"));
    EXPECT_EQ(env.config.defaultTransformModelId(), QStringLiteral("openai/gpt-oss-120b"));
    EXPECT_FALSE(env.config.customTransformPrompt());
    EXPECT_FALSE(env.config.apiKey());
    // The getters above have already run, so these checks also prove that reading a default
    // doesn't write it back to the store.
    EXPECT_FALSE(env.defaults.contains(AIConfig::defaultVoiceModelIdKey));
    EXPECT_FALSE(env.defaults.contains(AIConfig::defaultTransformModelIdKey));
    EXPECT_FALSE(env.defaults.contains(AIConfig::customTransformPromptKey));
    EXPECT_TRUE(env.config.lastKeychainError().isEmpty());
}

TEST(AIConfigTest, SettingsAreWrittenAndReadBack)
{
    AITestEnvironment env;
    env.config.setDefaultVoiceModelId(QStringLiteral("v/1"));
    env.config.setDefaultTransformModelId(QStringLiteral("t/1"));
    env.config.setCustomTransformPrompt(QStringLiteral("Be kind"));
    // A second config over the same defaults can only know these values from the store, not from
    // the first one's memory.
    AIConfig again(env.defaults, env.keys, &env.catalogue);
    EXPECT_EQ(again.defaultVoiceModelId(), QStringLiteral("v/1"));
    EXPECT_EQ(again.defaultTransformModelId(), QStringLiteral("t/1"));
    EXPECT_EQ(again.customTransformPrompt(), QStringLiteral("Be kind"));
    // Clearing the prompt removes its entry rather than saving an empty text.
    again.setCustomTransformPrompt(std::nullopt);
    EXPECT_FALSE(env.defaults.contains(AIConfig::customTransformPromptKey));
    // A value of another kind reads as the default.
    env.defaults.set(AIConfig::defaultVoiceModelIdKey, 42);
    AIConfig third(env.defaults, env.keys, &env.catalogue);
    EXPECT_EQ(third.defaultVoiceModelId(), QStringLiteral("google/gemini-3-flash-preview"));
}

TEST(AIConfigTest, DefaultModelsResolveThroughTheCatalogue)
{
    AITestEnvironment env;
    env.config.setDefaultVoiceModelId(QStringLiteral("vendor/listed"));
    // The chosen id isn't in the catalogue yet, so the lookup falls back to the built-in model
    // instead of failing.
    EXPECT_EQ(
        env.config.defaultVoiceModel().contextLength, AIModel::fallbackVoiceModel().contextLength);
    EXPECT_EQ(env.config.defaultTransformModel().contextLength,
        AIModel::fallbackTransformModel().contextLength);
    AIModel listed {QStringLiteral("vendor/listed"), QStringLiteral("Listed"), 5, {"audio"},
        {"text"}, {"response_format"}, std::nullopt};
    env.catalogue.saveToCache({listed});
    // A new service over the same defaults picks up the list that was just saved to the cache, so
    // the test needs no model server.
    AIModelService catalogue(env.defaults, QStringLiteral("http://127.0.0.1:1"));
    AIConfig config(env.defaults, env.keys, &catalogue);
    EXPECT_EQ(config.defaultVoiceModel().name, QStringLiteral("Listed"));
    config.setDefaultVoiceModelId(QStringLiteral("Vendor/Listed"));
    EXPECT_EQ(config.defaultVoiceModel().name, AIModel::fallbackVoiceModel().name)
        << "ids match case-sensitively";
}

TEST(AIConfigTest, SettingTheKeyStoresReplacesOrDeletesIt)
{
    AITestEnvironment env;
    QSignalSpy changed(&env.config, &AIConfig::apiKeyChanged);
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("sk-first")));
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("sk-second")));
    EXPECT_EQ(env.keys.items.size(), 1u);
    EXPECT_EQ(env.config.apiKey(), QStringLiteral("sk-second"));
    // Blanks are not the same as no key: they are stored and read back as an empty string inside a
    // filled optional, while the null string further down deletes the item and gives an empty
    // optional.
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("   ")));
    EXPECT_EQ(env.keys.items.begin()->second, QStringLiteral("   ")) << "stored unchanged";
    EXPECT_EQ(env.config.apiKey(), QString()) << "read without its surrounding white space";
    EXPECT_TRUE(env.config.setAPIKey(QString()));
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("sk-again")));
    EXPECT_TRUE(env.config.setAPIKey(std::nullopt));
    EXPECT_TRUE(env.keys.items.empty());
    // Six successful calls, one signal each: three saves, the deletion by null string, another
    // save and the deletion by nullopt. The reads in between add none.
    EXPECT_EQ(changed.count(), 6);
}

TEST(AIConfigTest, AKeyWithControlCharactersIsRefusedAndSaid)
{
    AITestEnvironment env;
    ASSERT_TRUE(env.config.setAPIKey(QStringLiteral("sk-good")));
    // A trailing line break is refused although reading would trim it away. The last case is a
    // string holding one NUL character, so it isn't empty and must not be taken for a request to
    // delete the key.
    for (const QString &bad :
        {QStringLiteral("sk-bad\r\nX-Injected: 1"), QStringLiteral("sk-bad\n"),
            QStringLiteral("sk-\tbad"), QStringLiteral("sk-bad\x7f"), QString(QChar(0))}) {
        // The capture and the spy are made anew for each key, so the log lines and the signal
        // count belong to this pass alone.
        Log::Capture capture;
        QSignalSpy error(&env.config, &AIConfig::lastKeychainErrorChanged);
        EXPECT_FALSE(env.config.setAPIKey(bad));
        EXPECT_EQ(env.keys.items[itemId], QStringLiteral("sk-good")) << "nothing stored";
        EXPECT_FALSE(env.config.lastKeychainError().isEmpty());
        EXPECT_TRUE(capture.contains(
            QStringLiteral("[AIConfig] Refused an API key with control characters")));
        for (const QString &line : capture.lines()) {
            EXPECT_FALSE(line.contains(QStringLiteral("sk-bad")));
        }
        // The next good save clears the published error.
        ASSERT_TRUE(env.config.setAPIKey(QStringLiteral("sk-good")));
        EXPECT_TRUE(env.config.lastKeychainError().isEmpty());
        // One signal for the refusal and one for the save that cleared it. Ending each pass with
        // an empty error matters, because the next refusal has to be a change again.
        EXPECT_EQ(error.count(), 2);
    }
}

TEST(AIConfigTest, KeyringFailuresAreLoggedAndPublished)
{
    AITestEnvironment env;
    Log::Capture capture;
    // Makes just the next keyring call fail, so it is set again before each operation below.
    env.keys.failures = 1;
    EXPECT_FALSE(env.config.setAPIKey(QStringLiteral("sk-secret-value")))
        << "a failed save never looks like success";
    EXPECT_TRUE(env.config.lastKeychainError().startsWith(
        QStringLiteral("Could not save the API key to the keyring: ")));
    // The log gives the length of the key in place of its text: "sk-secret-value" has 15
    // characters.
    EXPECT_TRUE(capture.contains(QStringLiteral("(length 15)")));
    env.keys.failures = 1;
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_TRUE(
        env.config.lastKeychainError().startsWith(QStringLiteral("Could not read the API key")));
    env.keys.failures = 1;
    // A null string takes the deleting path, hence the message about removing rather than saving.
    EXPECT_FALSE(env.config.setAPIKey(QString()));
    EXPECT_TRUE(
        env.config.lastKeychainError().startsWith(QStringLiteral("Could not remove the API key")));
    // The capture has been open since the start, so this covers the lines of all three failures.
    for (const QString &line : capture.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret-value")));
    }
    // The failed save left nothing behind, so this read succeeds and finds no key; its success is
    // what clears the error.
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_TRUE(env.config.lastKeychainError().isEmpty());
}

TEST(AIConfigTest, TheKeyStatusFollowsEveryReadAndWrite)
{
    using State = APIKeyStatus::State;
    // One step and the status expected after it. The steps run in order on a single environment,
    // so each expectation builds on the rows before it, and moving a row can change what the next
    // ones should see. The announced flag tells whether the step sends one status signal or none.
    struct Row
    {
        const char *name;
        std::function<void(AITestEnvironment &)> act;
        State state;
        qsizetype length;
        bool announced;
    };
    // The helpers return closures that copy their arguments, because the steps run long after the
    // table has been built.
    auto store = [](const std::optional<QString> &key) {
        return [key](AITestEnvironment &env) { env.config.setAPIKey(key); };
    };
    // Changes the item without the config noticing, then reads it, since only a read can bring
    // such a change into the status.
    auto storeOutside = [](const QString &key) {
        return [key](AITestEnvironment &env) {
            env.keys.items[itemId] = key;
            env.config.apiKey();
        };
    };
    // The failure is armed when the step runs, not when the table is built; otherwise it would hit
    // the first row.
    auto failing = [](std::function<void(AITestEnvironment &)> act) {
        return [act](AITestEnvironment &env) {
            env.keys.failures = 1;
            act(env);
        };
    };
    // The status holds only a state and a length, so replacing one 12-character key with another
    // announces nothing. Length counts characters as a reader sees them: "sk-" plus an e with a
    // combining accent plus a ready-made é is 5, though the string holds 6 code units. A refused
    // or failed write leaves the last status alone, whereas a failed read makes it unknown with
    // length 0. A stored key with a control character inside counts as absent.
    const Row rows[] {
        {"stored", store(QStringLiteral("sk-or-v1-abc")), State::present, 12, true},
        {"same length", store(QStringLiteral("sk-or-v1-xyz")), State::present, 12, false},
        {"refused keeps the last", store(QStringLiteral("sk\nx")), State::present, 12, false},
        {"failed write keeps the last", failing(store(QStringLiteral("sk-new"))), State::present,
            12, false},
        {"counted in characters", store(QString::fromUtf8("sk-e\u0301\u00e9")), State::present, 5,
            true},
        {"blank", store(QStringLiteral("   ")), State::absent, 0, true},
        {"stored outside, read back trimmed", storeOutside(QStringLiteral(" sk-abc\n")),
            State::present, 6, true},
        {"failed read", failing([](AITestEnvironment &env) { env.config.apiKey(); }),
            State::unknown, 0, true},
        {"unusable stored key", storeOutside(QStringLiteral("sk-a\x01z")), State::absent, 0, true},
        {"stored again", store(QStringLiteral("sk-1")), State::present, 4, true},
        {"deleted", store(std::nullopt), State::absent, 0, true},
    };
    AITestEnvironment env;
    EXPECT_EQ(env.config.keyStatus().state, State::unknown) << "nothing read yet";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new spy for each row, so the count starts at zero.
        QSignalSpy changed(&env.config, &AIConfig::keyStatusChanged);
        row.act(env);
        EXPECT_EQ(env.config.keyStatus().state, row.state);
        EXPECT_EQ(env.config.keyStatus().length, row.length);
        EXPECT_EQ(changed.count(), row.announced ? 1 : 0);
    }
}

TEST(AIConfigTest, AReadOvertakenByAWriteLeavesTheStatusToTheWrite)
{
    AITestEnvironment env;
    HeldKeyStore keyring;
    AIConfig config(env.defaults, keyring, &env.catalogue);
    ASSERT_TRUE(config.setAPIKey(QStringLiteral("sk-old")));

    keyring.holdReads = true;
    // However this ends, the held read must end before the config does.
    auto letGo = qScopeGuard([&] { keyring.readGate.release(); });
    auto read = config.readAPIKey();
    // Waits until the read has reached the keyring. Without this the delete could get there first,
    // and there would be no overtaken read to test.
    ASSERT_TRUE(keyring.asked.tryAcquire(1, 5000));
    config.storeAPIKey(std::nullopt);
    // The write finishes in the background, so the event loop has to run until it is no longer
    // pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.apiKeyWritePending(); }, 5000));
    EXPECT_EQ(config.keyStatus().state, APIKeyStatus::State::absent);
    keyring.readGate.release();
    // The gate has just been opened by hand; dismissing the guard keeps it from being released a
    // second time.
    letGo.dismiss();
    const Outcome<std::optional<QString>> old = runTask(std::move(read));
    EXPECT_EQ(old.value, std::optional<QString>(QStringLiteral("sk-old")))
        << "the read began before the delete";
    // The late result still goes to its caller, but it must not turn the status back to present.
    EXPECT_EQ(config.keyStatus().state, APIKeyStatus::State::absent);

    keyring.holdReads = false;
    const int readsBefore = keyring.reads;
    const Outcome<APIKeyStatus> known = runTask(config.knownKeyStatus());
    EXPECT_EQ(known.value->state, APIKeyStatus::State::absent);
    EXPECT_EQ(keyring.reads, readsBefore) << "once known, answered without the keyring";
    // A new config has read nothing and its status is unknown, so its first question costs one
    // keyring read.
    AIConfig fresh(env.defaults, keyring, &env.catalogue);
    const Outcome<APIKeyStatus> first = runTask(fresh.knownKeyStatus());
    EXPECT_EQ(first.value->state, APIKeyStatus::State::absent);
    EXPECT_EQ(keyring.reads, readsBefore + 1) << "read while unknown";
}

TEST(AIConfigTest, SharedReadsRenewTheStatusAndAWriteEndsTheSharing)
{
    AITestEnvironment env;
    HeldKeyStore keyring;
    // Stored through a temporary config, so that the one under test starts without any read or
    // write of its own.
    ASSERT_TRUE(
        AIConfig(env.defaults, keyring, &env.catalogue).setAPIKey(QStringLiteral("sk-old")));
    AIConfig config(env.defaults, keyring, &env.catalogue);
    // Has to stay in a variable although nothing uses it later: the sharing lasts while the handle
    // is held.
    const std::shared_ptr<void> share = config.shareKeyReads();

    const Outcome<std::optional<QString>> first = runTask(config.readAPIKey());
    const Outcome<std::optional<QString>> second = runTask(config.readAPIKey());
    EXPECT_EQ(first.value, std::optional<QString>(QStringLiteral("sk-old")));
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(keyring.reads, 1) << "one keyring read while the handle is held";
    EXPECT_EQ(config.keyStatus(), APIKeyStatus::of(QStringLiteral("sk-old")));

    // A reader still waiting on the shared read when a write is asked for keeps the old key,
    // but the status is the write's.
    keyring.holdReads = true;
    auto letGo = qScopeGuard([&] { keyring.readGate.release(); });
    // This write ends the sharing of "sk-old". Without it the next read would be answered from the
    // shared result and never wait at the gate.
    config.storeAPIKey(QStringLiteral("sk-between"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.apiKeyWritePending(); }, 5000));
    auto waiting = config.readAPIKey();
    ASSERT_TRUE(keyring.asked.tryAcquire(1, 5000));
    // Overtakes the waiting read, which already belongs to the time of "sk-between".
    config.storeAPIKey(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.apiKeyWritePending(); }, 5000));
    keyring.readGate.release();
    letGo.dismiss();
    const Outcome<std::optional<QString>> stale = runTask(std::move(waiting));
    EXPECT_EQ(stale.value, std::optional<QString>(QStringLiteral("sk-between")));
    EXPECT_EQ(config.keyStatus().state, APIKeyStatus::State::absent);

    keyring.holdReads = false;
    // Taken after the held read has finished, so the difference below counts only the new read.
    const int readsBefore = keyring.reads;
    const Outcome<std::optional<QString>> after = runTask(config.readAPIKey());
    // The outer optional says that the task delivered a result, the inner one whether there is a
    // key; here the read succeeds and finds none.
    ASSERT_TRUE(after.value);
    EXPECT_FALSE(*after.value) << "read afresh after the delete";
    EXPECT_EQ(keyring.reads, readsBefore + 1);
}
