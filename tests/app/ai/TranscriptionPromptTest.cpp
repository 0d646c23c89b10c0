#include "app/ai/TranscriptionPrompt.h"
#include "app/services/VoiceToTextConfig.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/FakeClock.h"
#include "platform/core/UserDefaults.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Text = TranscriptionPromptText;

QString text(Text t)
{
    return transcriptionPromptText(t);
}

class TranscriptionPromptTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    VoiceToTextConfig config {defaults};
    TextSnippetManager snippets {defaults};
    FakeClockScope clock;

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Noon UTC is the same calendar day in nearly every time zone.
        clock.clock.setNow(QDateTime(QDate(2025, 3, 9), QTime(12, 0), QTimeZone::utc()));
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    void allSwitches(bool on)
    {
        config.setEnableLists(on);
        config.setEnablePunctuation(on);
        config.setEnableNewLines(on);
        config.setEnableBacktrack(on);
        config.setEnableAlternateCorrection(on);
        config.setEnableMetaCommands(on);
    }
    QString build(const QString &dictionary = {})
    {
        return buildTranscriptionSystemPrompt(dictionary, config, snippets);
    }
};

TEST(TranscriptionPromptTexts, areByteExact)
{
    struct Case
    {
        Text text;
        int bytes;
        const char *opening;
        const char *ending;
    };
    const Case cases[] = {
        {Text::Base, 687, "You are processing voice-to-text", "- No timestamps or speaker labels"},
        {Text::Lists, 428, "### List Formatting\nWhen", "5. turkey\n6. lentils"},
        {Text::Punctuation, 667, "### Spoken Punctuation\n",
            "\"bullet point\" → - \n- \"quote block\" → \"> \"\n\nUser says:"},
        {Text::NewLines, 396, "### New Lines or Paragraphs\nUse trigger words such as “new line”",
            "Should be tomorrow."},
        {Text::Backtrack, 335, "### Backtrack to Fix Mistakes\n",
            "\"I'll bring cookies scratch that brownies\" → \"I'll bring brownies\""},
        {Text::AlternateCorrection, 241, "### Alternate Correction\n",
            "a gift… as a present.\n\nYou write:\nI wanted to buy a record as a present."},
        {Text::MetaCommands, 1544, "### Meta Commands\n",
            "seamlessly integrate the result into the surrounding text."},
        {Text::DateLine, 29, "\nCurrent date for reference: ", "reference: "},
        {Text::Heading, 37, "\n\n## SMART FORMATTING INSTRUCTIONS:\n\n", ":\n\n"},
        {Text::DictionaryOpening, 283, "\n\nIn the audio transcription,",
            "\n\n<user_dictionary>\n"},
        {Text::DictionaryClosing, 19, "\n</user_dictionary>", "</user_dictionary>"},
        {Text::VoiceSnippets, 733, "\n\n## VOICE SNIPPETS\n",
            "\n\nUser defined voice triggers to markup the text:\n"},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = text(c.text).toUtf8();
        SCOPED_TRACE(c.opening);
        EXPECT_EQ(bytes.size(), c.bytes);
        EXPECT_TRUE(bytes.startsWith(c.opening));
        // Ending may sit mid-text for the punctuation section: check it is present.
        EXPECT_TRUE(bytes.contains(c.ending));
    }
    EXPECT_TRUE(text(Text::Punctuation).endsWith(QStringLiteral("at 7.\n\n")));
    EXPECT_TRUE(text(Text::Base).contains(QStringLiteral("user\u2019s input")));
    EXPECT_TRUE(
        text(Text::MetaCommands).contains(QStringLiteral("\"Hola, \u00bfc\u00f3mo estás?\"")));
    EXPECT_EQ(&defaultTranscriptionPrompt(), &transcriptionPromptText(Text::Base));
}

TEST_F(TranscriptionPromptTest, defaultSettingsGiveTheFiveSectionsWithoutDate)
{
    EXPECT_EQ(build(),
        text(Text::Base) + text(Text::Heading) + text(Text::Lists) + "\n\n"
            + text(Text::Punctuation) + "\n\n" + text(Text::NewLines) + "\n\n"
            + text(Text::Backtrack) + "\n\n" + text(Text::AlternateCorrection));
    // The punctuation section's own two line feeds plus the separator's.
    EXPECT_TRUE(build().contains(QStringLiteral("at 7.\n\n\n\n### New Lines")));
    EXPECT_FALSE(build().contains(QStringLiteral("Current date")));
}

TEST_F(TranscriptionPromptTest, metaCommandsAloneEndWithTodaysDate)
{
    allSwitches(false);
    config.setEnableMetaCommands(true);
    EXPECT_EQ(build(),
        text(Text::Base) + text(Text::Heading) + text(Text::MetaCommands) + text(Text::DateLine)
            + QStringLiteral("Sunday, March 9, 2025"));

    clock.clock.setNow(QDateTime(QDate(2025, 11, 26), QTime(12, 0), QTimeZone::utc()));
    EXPECT_TRUE(build().endsWith(QStringLiteral("reference: Wednesday, November 26, 2025")));
}

TEST_F(TranscriptionPromptTest, baseTextFollowsAdvancedModeAndCustomPrompt)
{
    allSwitches(false);
    struct Case
    {
        const char *name;
        bool advanced;
        std::optional<QString> custom;
        QString expected;
    };
    const Case cases[] = {
        {"every switch off: exactly the built-in text", false, std::nullopt, text(Text::Base)},
        {"advanced mode with an empty prompt", true, QString(), text(Text::Base)},
        {"advanced mode without a prompt", true, std::nullopt, text(Text::Base)},
        {"a prompt without advanced mode", false, QStringLiteral("Mine"), text(Text::Base)},
        {"advanced mode with a prompt", true, QStringLiteral("Mine\n"), QStringLiteral("Mine\n")},
        {"a prompt of spaces is used untrimmed", true, QStringLiteral("   "),
            QStringLiteral("   ")},
    };
    for (const Case &c : cases) {
        config.setAdvancedMode(c.advanced);
        config.setCustomPrompt(c.custom);
        EXPECT_EQ(build(), c.expected) << c.name;
    }
    config.setEnableBacktrack(true);
    EXPECT_EQ(build(), QStringLiteral("   ") + text(Text::Heading) + text(Text::Backtrack));
}

TEST_F(TranscriptionPromptTest, dictionaryBlockTakesTheArgumentOverTheStoredDictionary)
{
    allSwitches(false);
    const QString block = text(Text::DictionaryOpening);
    EXPECT_EQ(build(), text(Text::Base));
    config.setCustomDictionary(QStringLiteral("Anna, Tavrin"));
    EXPECT_EQ(build(),
        text(Text::Base) + block + QStringLiteral("Anna, Tavrin") + text(Text::DictionaryClosing));
    EXPECT_EQ(build(QStringLiteral(" ")),
        text(Text::Base) + block + QStringLiteral(" ") + text(Text::DictionaryClosing));
}

TEST_F(TranscriptionPromptTest, voiceTriggersAreListedAsStored)
{
    allSwitches(false);
    snippets.addSnippet({QUuid::createUuid(), "A", QStringLiteral(" work email "), "x", true});
    snippets.addSnippet({QUuid::createUuid(), "B", QStringLiteral("off"), "x", false});
    snippets.addSnippet({QUuid::createUuid(), "C", QStringLiteral(" \t "), "x", true});
    snippets.addSnippet({QUuid::createUuid(), "D", QStringLiteral("sig \"2\""), "x", true});
    config.setCustomDictionary(QStringLiteral("Anna"));
    EXPECT_EQ(build(),
        text(Text::Base) + text(Text::DictionaryOpening) + "Anna" + text(Text::DictionaryClosing)
            + text(Text::VoiceSnippets) + QStringLiteral("- \" work email \"\n- \"sig \"2\"\""));

    config.setCustomDictionary(QString());
    snippets.toggleSnippet(snippets.snippets()[0].id);
    snippets.toggleSnippet(snippets.snippets()[3].id);
    EXPECT_EQ(build(), text(Text::Base));
}

TEST(TranscriptionPromptShared, buildsFromTheSharedStoresOnAnotherThread)
{
    QString prompt;
    QThread *request = QThread::create([&] { prompt = buildTranscriptionSystemPrompt({}); });
    request->start();
    request->wait();
    delete request;
    EXPECT_TRUE(prompt.startsWith(defaultTranscriptionPrompt() + text(Text::Heading)));
    EXPECT_EQ(VoiceToTextConfig::shared().thread(), QThread::currentThread());
    EXPECT_EQ(TextSnippetManager::shared().thread(), QThread::currentThread());
}

} // namespace
