/*
 * Checks how the list of AI shortcuts is loaded, changed, stored and announced, and how a prompt
 * template is filled. Most tests put a value under "aiShortcuts" in a temporary settings file and
 * then create a manager, which reads it on construction, so the value has to be stored first. They
 * then compare the manager's list, the stored bytes and the number of "aiShortcutsChanged"
 * notifications counted by the fixture. Setting the list changes memory only; saving it, or
 * updating a known shortcut, also stores and announces.
 */
#include "app/shortcuts/AIShortcutManager.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so each starts with an empty folder and a count of
// zero.
class AIShortcutManagerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared after dir because its path comes from there, and members are destroyed in reverse,
    // so the settings object goes before its folder is removed.
    std::unique_ptr<UserDefaults> defaults
        = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    int posts = 0;
    QObject context;

    void SetUp() override
    {
        NotificationCenter::shared().observe(
            QStringLiteral("aiShortcutsChanged"), &context, [this](const Notification &n) {
                // The notification carries neither sender nor details; whoever receives it has to
                // read the list anew.
                EXPECT_EQ(n.object, nullptr);
                EXPECT_TRUE(n.userInfo.isEmpty());
                ++posts;
            });
    }

    void store(const QByteArray &json) { defaults->set(QStringLiteral("aiShortcuts"), json); }
    // Gives an empty array both when nothing is stored and when the value is not of the data kind.
    QByteArray stored() const
    {
        return defaults->dataValue(QStringLiteral("aiShortcuts")).value_or(QByteArray());
    }
};

// Each call makes a new id, so two shortcuts of the same name are still different ones. Tests that
// compare stored text set a fixed id afterwards.
AIShortcut shortcut(const QString &name, std::optional<QString> model = std::nullopt)
{
    return AIShortcut {QUuid::createUuid(), name, QStringLiteral("Do: {{selectedText}}"),
        QStringLiteral("\u2728"), model};
}

TEST_F(AIShortcutManagerTest, firstStartStoresTheElevenBuiltInsInOrder)
{
    // The prompts by length and opening: every one ends by inserting the selected text.
    struct Expected
    {
        const char *name;
        const char *emoji;
        // Counted in UTF-8 bytes, not characters. With the opening and the ending it pins the
        // prompt without repeating it, so an edit to a built-in prompt usually has to change this
        // number too.
        int promptBytes;
        const char *opening;
    };
    const Expected expected[] = {
        {"Fix Grammar", "\U0001F527", 212, "Fix the grammar and spelling in the foll"},
        {"Improve Writing", "\U00002728", 232, "Improve the writing quality of the follo"},
        {"Summarize", "\U0001F4DD", 140, "Summarize the text below concisely.\n\nAlw"},
        {"Explain Like I'm 5", "\U0001F476", 185, "Explain the following text in very simpl"},
        {"Make Shorter", "\U00002702\U0000FE0F", 169, "Make the following text more concise whi"},
        {"Translate to English", "\U0001F1FA\U0001F1F8", 87,
            "Translate the following text to English."},
        {"Translate to Spanish", "\U0001F1EA\U0001F1F8", 87,
            "Translate the following text to Spanish."},
        {"Translate to German", "\U0001F1E9\U0001F1EA", 86,
            "Translate the following text to German. "},
        {"Translate to Portuguese", "\U0001F1F5\U0001F1F9", 90,
            "Translate the following text to Portugue"},
        {"Translate to Chinese", "\U0001F1E8\U0001F1F3", 87,
            "Translate the following text to Chinese."},
        {"Translate to Russian", "\U0001F1F7\U0001F1FA", 87,
            "Translate the following text to Russian."},
    };
    // Nothing is stored yet, and that is what makes this a first start; a stored empty list would
    // stay empty.
    AIShortcutManager manager(*defaults);
    const QList<AIShortcut> &list = manager.shortcuts();
    // Must stop the test on failure, since the loop below reads eleven elements by index.
    ASSERT_EQ(list.size(), 11);
    QSet<QUuid> ids;
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i].name.toUtf8(), QByteArray(expected[i].name));
        EXPECT_EQ(list[i].emoji.toUtf8(), QByteArray(expected[i].emoji));
        const QByteArray prompt = list[i].promptTemplate.toUtf8();
        EXPECT_EQ(prompt.size(), expected[i].promptBytes);
        EXPECT_TRUE(prompt.startsWith(expected[i].opening)) << prompt.toStdString();
        EXPECT_TRUE(prompt.endsWith("{{selectedText}}")) << prompt.toStdString();
        EXPECT_EQ(list[i].modelOverrideId, std::nullopt);
        EXPECT_FALSE(list[i].id.isNull());
        ids.insert(list[i].id);
    }
    // A set drops duplicates, so eleven entries prove that all the ids differ.
    EXPECT_EQ(ids.size(), 11);
    // The built-ins are written at once, ids included, so a later start would load these same ids
    // instead of making new ones.
    EXPECT_EQ(AIShortcut::decodeList(stored()), list);
    // Storing the built-ins on a first start is not announced as a change.
    EXPECT_EQ(posts, 0);

    // Another first start: the same shortcuts under new ids.
    const QList<AIShortcut> again = AIShortcutManager::defaultShortcuts();
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(again[i].name, list[i].name);
        EXPECT_EQ(again[i].promptTemplate, list[i].promptTemplate);
        EXPECT_NE(again[i].id, list[i].id);
    }
}

TEST_F(AIShortcutManagerTest, storedListsLoadAsStored)
{
    // Written in upper case here and in lower case in the JSON below; both parse to the same
    // QUuid, so loading does not depend on the case.
    const QString id = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
    struct Case
    {
        const char *name;
        QByteArray json;
        std::optional<QString> model; // of the one stored element
        int count;
    };
    // Left without its closing brace so that each case can add further keys before closing the
    // object.
    const QByteArray element = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"N",)"
                               R"("promptTemplate":"P {{selectedText}}","emoji":"E")";
    const Case cases[] = {
        {"an empty array stays empty", "[]", std::nullopt, 0},
        {"no override key", "[" + element + "}]", std::nullopt, 1},
        {"a null override", "[" + element + R"(,"modelOverrideId":null}])", std::nullopt, 1},
        {"an override", "[" + element + R"(,"modelOverrideId":"openai/gpt-4o"}])",
            QStringLiteral("openai/gpt-4o"), 1},
        {"unknown keys ignored", "[" + element + R"(,"extra":[1,2]}])", std::nullopt, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store(c.json);
        // Starts before the manager is created, because the constructor does the reading and any
        // complaint would be logged there.
        Log::Capture log;
        AIShortcutManager manager(*defaults);
        ASSERT_EQ(manager.shortcuts().size(), c.count);
        if (c.count == 1) {
            EXPECT_EQ(manager.shortcuts()[0].id, QUuid::fromString(id));
            EXPECT_EQ(manager.shortcuts()[0].name, QStringLiteral("N"));
            EXPECT_EQ(manager.shortcuts()[0].modelOverrideId, c.model);
        }
        // A readable list must leave no trace: no log line and no copy set aside.
        EXPECT_TRUE(log.lines().isEmpty());
        EXPECT_FALSE(defaults->contains(QStringLiteral("aiShortcuts.unreadable")));
    }
}

TEST_F(AIShortcutManagerTest, unreadableListShowsBuiltInsAndIsKeptAside)
{
    // One element without a required key makes the whole list unreadable; there is no partial
    // load.
    const QByteArray unreadable = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"N",)"
                                  R"("promptTemplate":"P"}])"; // no "emoji"
    store(unreadable);
    Log::Capture log;
    {
        AIShortcutManager manager(*defaults);
        ASSERT_EQ(manager.shortcuts().size(), 11);
        EXPECT_EQ(manager.shortcuts()[0].name, QStringLiteral("Fix Grammar"));
        EXPECT_EQ(log.count(QStringLiteral("[AIShortcutManager] Stored AI shortcuts could not be "
                                           "read (element 0: key \"emoji\" not found)")),
            1);
        EXPECT_EQ(defaults->dataValue(QStringLiteral("aiShortcuts.unreadable")), unreadable);
        // Loading alone leaves the stored value as it was; only a save replaces it.
        EXPECT_EQ(stored(), unreadable);

        // Now the eleven built-ins take the place of the unreadable value, and the copy set aside
        // is the only one left of the user's data.
        manager.saveShortcuts();
        EXPECT_EQ(AIShortcut::decodeList(stored()), manager.shortcuts());
        EXPECT_EQ(defaults->dataValue(QStringLiteral("aiShortcuts.unreadable")), unreadable);
    }

    // A different unreadable value later does not push out the first one.
    store("not json");
    // The copy's key is already taken by another value, so this one goes under the next free
    // number: first no suffix, then .2, then .3.
    AIShortcutManager again(*defaults);
    EXPECT_EQ(defaults->dataValue(QStringLiteral("aiShortcuts.unreadable")), unreadable);
    EXPECT_EQ(defaults->dataValue(QStringLiteral("aiShortcuts.unreadable.2")), "not json");

    // A value of another kind is unreadable too.
    defaults->set(QStringLiteral("aiShortcuts"), QStringLiteral("[]"));
    // As data, "[]" would load as an empty list. Here it is stored as a string, so it counts as
    // unreadable, brings back the eleven built-ins and is set aside still as a string.
    AIShortcutManager third(*defaults);
    EXPECT_EQ(third.shortcuts().size(), 11);
    EXPECT_EQ(defaults->stringValue(QStringLiteral("aiShortcuts.unreadable.3")), "[]");
}

TEST_F(AIShortcutManagerTest, storedFormKeepsKeyOrderAndUpperCaseIds)
{
    store("[]");
    AIShortcutManager manager(*defaults);
    AIShortcut plain = shortcut(QStringLiteral("A \"quoted\" name"));
    // Given in lower case so that the upper case in the stored text can only come from the
    // encoder.
    plain.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    AIShortcut withModel = shortcut(QStringLiteral("B"), QStringLiteral("m/1"));
    withModel.id = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000ab}"));
    manager.setShortcuts({plain, withModel});
    manager.saveShortcuts();
    // Compared byte for byte: no spaces, a fixed order of keys, the emoji as plain UTF-8 rather
    // than an escape, and no "modelOverrideId" key at all for the shortcut without a model.
    EXPECT_EQ(stored(),
        QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"A \"quoted\" name",)"
                   R"("promptTemplate":"Do: {{selectedText}}","emoji":"✨"},)"
                   R"({"id":"00000000-0000-0000-0000-0000000000AB","name":"B",)"
                   R"("promptTemplate":"Do: {{selectedText}}","emoji":"✨",)"
                   R"("modelOverrideId":"m/1"}])"));
    AIShortcutManager reloaded(*defaults);
    EXPECT_EQ(reloaded.shortcuts(), manager.shortcuts());
}

TEST_F(AIShortcutManagerTest, updateAndSaveAnnounce)
{
    // An explicit empty list keeps the built-ins out, and its two bytes later show whether
    // anything has been written.
    store("[]");
    AIShortcutManager manager(*defaults);
    int listChanges = 0;
    QObject::connect(&manager, &AIShortcutManager::shortcutsChanged, [&] { ++listChanges; });
    const AIShortcut a = shortcut(QStringLiteral("A"));
    const AIShortcut b = shortcut(QStringLiteral("B"));
    manager.setShortcuts({a, b});
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(posts, 0); // a change without a save is neither stored nor announced
    EXPECT_EQ(stored(), "[]");

    // Keeps the id of a, and the id is what the update finds the entry by; the new name replaces
    // the old one in place, at index 0.
    AIShortcut renamed = a;
    renamed.name = QStringLiteral("A2");
    manager.updateShortcut(renamed);
    EXPECT_EQ(posts, 1);
    ASSERT_EQ(manager.shortcuts().size(), 2);
    EXPECT_EQ(manager.shortcuts()[0], renamed);
    EXPECT_EQ(AIShortcut::decodeList(stored())->at(0).name, QStringLiteral("A2"));

    // This id is new to the manager, so the update does nothing: the shortcut is not appended and
    // no notification is sent.
    manager.updateShortcut(shortcut(QStringLiteral("unknown")));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(manager.shortcuts().size(), 2);

    manager.saveShortcuts();
    manager.saveShortcuts();
    // One from the update and one from each of the two saves: a save announces even when the list
    // has not changed.
    EXPECT_EQ(posts, 3);
}

TEST_F(AIShortcutManagerTest, failedEncodeIsLoggedAndStillAnnounced)
{
    store("[]");
    AIShortcutManager manager(*defaults);
    // A lone high surrogate has no valid UTF-8 form, which makes the encoding fail.
    manager.setShortcuts({shortcut(QString(QChar(0xD800)))});
    Log::Capture log;
    manager.saveShortcuts();
    EXPECT_EQ(log.count(QStringLiteral("[AIShortcutManager] Failed to encode AI shortcuts: ")), 1);
    // The earlier value survives, since a failed encode writes nothing.
    EXPECT_EQ(stored(), "[]");
    // Still sent although nothing was stored, so a notification does not prove that the settings
    // have changed.
    EXPECT_EQ(posts, 1);
}

TEST(AIShortcut, fillingReplacesOnlyTheTemplatesPlaceholders)
{
    const AIShortcut german {QUuid::createUuid(), QStringLiteral("Translate to German"),
        QStringLiteral("Translate the following text to German. Return only the "
                       "translation:\n\n{{selectedText}}"),
        QStringLiteral("x"), std::nullopt};
    // The selected text itself contains the placeholder, and it must come out untouched: the
    // result of a replacement is not searched again.
    EXPECT_EQ(german.filledPrompt(QStringLiteral("say {{selectedText}}")),
        QStringLiteral("Translate the following text to German. Return only the "
                       "translation:\n\nsay {{selectedText}}"));
    AIShortcut twice = german;
    // Both exact matches are filled, while the one with a capital S stays because the comparison
    // is case-sensitive.
    twice.promptTemplate = QStringLiteral("{{selectedText}}|{{SelectedText}}|{{selectedText}}");
    EXPECT_EQ(twice.filledPrompt(QStringLiteral("t")), QStringLiteral("t|{{SelectedText}}|t"));
    // Without a placeholder the selected text is left out, not added at the end.
    twice.promptTemplate = QStringLiteral("No placeholder");
    EXPECT_EQ(twice.filledPrompt(QStringLiteral("t")), QStringLiteral("No placeholder"));
}

} // namespace
