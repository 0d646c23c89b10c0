/*
 * Checks how VoiceToTextConfig reads, writes and migrates its settings in a UserDefaults store
 * backed by a JSON file in a temporary directory. Tests put raw values into the store, build a
 * config over it and compare both sides: what the config reports and what the store then holds.
 * Absent, empty and wrongly typed values are kept apart throughout, since each leads to a
 * different result.
 */
#include "app/services/VoiceToTextConfig.h"
#include "platform/core/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class VoiceToTextConfigTest : public ::testing::Test
{
protected:
    // Declared before defaults, whose initializer calls file(). Members are destroyed in reverse,
    // so the store can still write its file before the directory goes.
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("settings.json")); }
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(file());
};

TEST_F(VoiceToTextConfigTest, emptyDefaultsGiveTheDefaultsAndWriteNothing)
{
    VoiceToTextConfig config(*defaults);
    EXPECT_TRUE(config.enableLists());
    EXPECT_TRUE(config.enablePunctuation());
    EXPECT_TRUE(config.enableNewLines());
    EXPECT_TRUE(config.enableBacktrack());
    EXPECT_TRUE(config.enableAlternateCorrection());
    EXPECT_FALSE(config.enableMetaCommands());
    EXPECT_EQ(config.customDictionary(), QString());
    EXPECT_FALSE(config.advancedMode());
    EXPECT_EQ(config.customPrompt(), std::nullopt);
    EXPECT_FALSE(config.enableStartRecordingSound());
    EXPECT_EQ(config.startRecordingSoundName(), QStringLiteral("Frog"));
    EXPECT_EQ(config.startRecordingSoundVolume(), 0.5);
    // Reading a default must not store it; otherwise a later change of the default would not reach
    // users who never set the property.
    EXPECT_TRUE(defaults->keys().isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(VoiceToTextConfigTest, storedValuesOfOtherKindsFallBack)
{
    struct Case
    {
        const char *name;
        QString key;
        QVariant stored;
        // Wraps each getter's result in a QVariant so that Boolean, number and text properties can
        // share one table.
        std::function<QVariant(const VoiceToTextConfig &)> read;
        QVariant expected;
    };
    const auto lists = [](const VoiceToTextConfig &c) { return QVariant(c.enableLists()); };
    const auto meta = [](const VoiceToTextConfig &c) { return QVariant(c.enableMetaCommands()); };
    const auto advanced = [](const VoiceToTextConfig &c) { return QVariant(c.advancedMode()); };
    const auto volume
        = [](const VoiceToTextConfig &c) { return QVariant(c.startRecordingSoundVolume()); };
    const auto sound
        = [](const VoiceToTextConfig &c) { return QVariant(c.startRecordingSoundName()); };
    const auto dictionary
        = [](const VoiceToTextConfig &c) { return QVariant(c.customDictionary()); };
    // An absent prompt becomes an invalid QVariant, which differs from a QVariant holding an empty
    // string.
    const auto prompt = [](const VoiceToTextConfig &c) {
        return c.customPrompt() ? QVariant(*c.customPrompt()) : QVariant();
    };
    const QString listsKey = VoiceToTextConfig::enableListsKey;
    const QString advancedKey = VoiceToTextConfig::advancedModeKey;
    // The rows show two ways of reading a Boolean. Lists and meta commands are strict: 0 counts as
    // false, but 2 or a string gives the default. Advanced mode is lenient: "YES", 1 and 2.5 all
    // turn it on. Volume takes an integer 1 as 1.0 but ignores the string "0.7" and stays at 0.5.
    const Case cases[] = {
        {"a string \"false\" is no Boolean", listsKey, QStringLiteral("false"), lists, true},
        {"a stored false", listsKey, false, lists, false},
        {"an integer 0 is a Boolean", listsKey, 0, lists, false},
        {"an integer 2 is no Boolean", listsKey, 2, lists, true},
        {"meta commands from a string", VoiceToTextConfig::enableMetaCommandsKey,
            QStringLiteral("true"), meta, false},
        {"advanced mode from \"YES\"", advancedKey, QStringLiteral("YES"), advanced, true},
        {"advanced mode from 1", advancedKey, 1, advanced, true},
        {"advanced mode from \"no\"", advancedKey, QStringLiteral("no"), advanced, false},
        {"advanced mode from 2.5", advancedKey, 2.5, advanced, true},
        {"a volume stored as a string", VoiceToTextConfig::startRecordingSoundVolumeKey,
            QStringLiteral("0.7"), volume, 0.5},
        {"a volume stored as an integer", VoiceToTextConfig::startRecordingSoundVolumeKey, 1,
            volume, 1.0},
        {"a sound name stored as a number", VoiceToTextConfig::startRecordingSoundNameKey, 3, sound,
            QStringLiteral("Frog")},
        {"a dictionary stored as a Boolean", VoiceToTextConfig::customDictionaryKey, true,
            dictionary, QString()},
        {"a dictionary is not trimmed", VoiceToTextConfig::customDictionaryKey,
            QStringLiteral(" Anna, Tavrin \n"), dictionary, QStringLiteral(" Anna, Tavrin \n")},
        {"a prompt stored as a number", VoiceToTextConfig::customPromptKey, 7, prompt, QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults->set(c.key, c.stored);
        VoiceToTextConfig config(*defaults);
        EXPECT_EQ(c.read(config), c.expected);
        // The store hands integers back as qint64, so a stored int 2 is expected as qint64 2.
        // Other kinds must come back unchanged, which shows that falling back to a default repairs
        // nothing in the store.
        EXPECT_EQ(defaults->object(c.key),
            c.stored.typeId() == QMetaType::Int ? QVariant::fromValue<qint64>(c.stored.toInt())
                                                : c.stored)
            << "the stored value stays until the property is set";
        // Several rows share a key, so each one starts from an absent value.
        defaults->remove(c.key);
    }
    EXPECT_FALSE(VoiceToTextConfig(*defaults).advancedMode());
}

TEST_F(VoiceToTextConfigTest, everySetIsWrittenWithItsKind)
{
    VoiceToTextConfig config(*defaults);
    int changes = 0;
    QObject::connect(&config, &VoiceToTextConfig::changed, [&] { ++changes; });
    config.setEnableLists(false);
    config.setEnableMetaCommands(true);
    config.setAdvancedMode(true);
    config.setCustomDictionary(QStringLiteral("Anna"));
    // An empty prompt is a value of its own: it counts as a change from the absent prompt and is
    // written as an empty string.
    config.setCustomPrompt(QString());
    config.setEnableStartRecordingSound(true);
    config.setStartRecordingSoundName(QStringLiteral("Glass"));
    config.setStartRecordingSoundVolume(0.25);
    // Each of the eight setters above moved its property away from the default. Setting lists to
    // false again changes nothing, so the count stays at 8.
    EXPECT_EQ(changes, 8);
    config.setEnableLists(false);
    EXPECT_EQ(changes, 8);

    EXPECT_EQ(defaults->kind(VoiceToTextConfig::enableListsKey), UserDefaults::Kind::Bool);
    EXPECT_EQ(defaults->boolValue(VoiceToTextConfig::enableListsKey), false);
    EXPECT_EQ(defaults->stringValue(VoiceToTextConfig::customDictionaryKey), "Anna");
    EXPECT_EQ(defaults->stringValue(VoiceToTextConfig::customPromptKey), QString());
    EXPECT_EQ(defaults->kind(VoiceToTextConfig::startRecordingSoundVolumeKey),
        UserDefaults::Kind::Double);

    // Written when the old store goes, before the new one reads.
    defaults.reset();
    // The first config was built on the store that is now gone, so only reloaded is used from here
    // on.
    defaults = std::make_unique<UserDefaults>(file());
    VoiceToTextConfig reloaded(*defaults);
    EXPECT_FALSE(reloaded.enableLists());
    EXPECT_TRUE(reloaded.enableMetaCommands());
    EXPECT_TRUE(reloaded.advancedMode());
    EXPECT_EQ(reloaded.customDictionary(), QStringLiteral("Anna"));
    EXPECT_EQ(reloaded.customPrompt(), QString());
    EXPECT_TRUE(reloaded.enableStartRecordingSound());
    EXPECT_EQ(reloaded.startRecordingSoundName(), QStringLiteral("Glass"));
    EXPECT_EQ(reloaded.startRecordingSoundVolume(), 0.25);

    // Unlike the empty string above, nullopt removes the key, and a config built afterwards sees
    // no prompt at all.
    reloaded.setCustomPrompt(std::nullopt);
    EXPECT_FALSE(defaults->contains(VoiceToTextConfig::customPromptKey));
    EXPECT_EQ(VoiceToTextConfig(*defaults).customPrompt(), std::nullopt);
}

TEST_F(VoiceToTextConfigTest, legacyPromptMigratesOnlyIntoAnAbsentPrompt)
{
    // Both keys are spelled out as they stand in users' files, so renaming one in the code fails
    // here instead of silently losing stored prompts.
    const QString legacyKey = QStringLiteral("ai.customTranscriptionPrompt");
    const QString promptKey = QStringLiteral("voiceToText.customPrompt");
    struct Case
    {
        const char *name;
        std::optional<QString> current;
        std::optional<QString> expected;
        // The legacy entry goes only when its text was moved; where the current prompt wins, it is
        // left in place.
        bool legacyStays;
    };
    const Case cases[] = {
        {"no prompt yet: the legacy text moves", std::nullopt, QStringLiteral("Old prompt"), false},
        {"a prompt of its own stays", QStringLiteral("Mine"), QStringLiteral("Mine"), true},
        {"an empty prompt counts as a value", QString(), QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for every row, because a row that migrates takes the legacy entry away.
        defaults->set(legacyKey, QStringLiteral("Old prompt"));
        // Tests for presence, not content: the row holding QString() comes through here and stores
        // an empty prompt.
        if (c.current) {
            defaults->set(promptKey, *c.current);
        } else {
            defaults->remove(promptKey);
        }
        VoiceToTextConfig config(*defaults);
        EXPECT_EQ(config.customPrompt(), c.expected);
        // The moved text must be in the store itself, not only in the config's memory.
        EXPECT_EQ(defaults->stringValue(promptKey), c.expected);
        EXPECT_EQ(defaults->contains(legacyKey), c.legacyStays);
        EXPECT_FALSE(config.advancedMode());
    }

    // A legacy value that is no string is not migrated.
    defaults->remove(promptKey);
    // With no current prompt the number 5 would be due to move, but it is neither converted to
    // text nor deleted.
    defaults->set(legacyKey, 5);
    EXPECT_EQ(VoiceToTextConfig(*defaults).customPrompt(), std::nullopt);
    EXPECT_TRUE(defaults->contains(legacyKey));
}

} // namespace
