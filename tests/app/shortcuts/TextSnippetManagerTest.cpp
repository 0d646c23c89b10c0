/*
 * Checks a manager that keeps an ordered list of text snippets in a settings store, and the JSON
 * decoding behind it. A fixture test starts with a fresh settings file and a counter of the change
 * notifications, so after an edit it can compare the list in memory, the bytes stored under
 * "textSnippets" and the number of posts. Expansion and decoding run through tables of named
 * cases. The last test reads the list from a second thread while the first one edits it.
 */
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace {

// Makes a new random id on each call, so two snippets built from the same arguments still differ.
// A test that later updates, toggles or deletes one has to keep the returned value.
TextSnippet snippet(const QString &trigger, const QString &expansion, bool enabled = true)
{
    return TextSnippet {QUuid::createUuid(), QStringLiteral("Name"), trigger, expansion, enabled};
}

class TextSnippetManagerTest : public ::testing::Test
{
protected:
    // Declared before the store whose file lies in it: members are destroyed in reverse order, so
    // the directory outlives the store.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults
        = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    int posts = 0;
    QObject context;

    void SetUp() override
    {
        // Registered before a test builds its manager, so a post made while loading would be
        // counted too. That is what gives the checks for 0 posts after construction their meaning.
        NotificationCenter::shared().observe(
            QStringLiteral("textSnippetsChanged"), &context, [this](const Notification &n) {
                // The post carries neither a sender nor details, so a listener has to ask the
                // manager for the new list.
                EXPECT_EQ(n.object, nullptr);
                EXPECT_TRUE(n.userInfo.isEmpty());
                ++posts;
            });
    }

    // A missing value and an empty one both come back as an empty array.
    QByteArray stored() const
    {
        return defaults->dataValue(QStringLiteral("textSnippets")).value_or(QByteArray());
    }
};

TEST_F(TextSnippetManagerTest, expandsVoiceSnippetMarkers)
{
    TextSnippetManager manager(*defaults);
    manager.addSnippet(snippet(QStringLiteral("Work Email"), QStringLiteral("me@work.example")));
    manager.addSnippet(snippet(QStringLiteral("sig"), QStringLiteral("Best,\nAnna")));
    // Differs from the first trigger only in letter case. The lookup takes the earliest match in
    // list order, so this text must not turn up in a result.
    manager.addSnippet(snippet(QStringLiteral("work email"), QStringLiteral("second wins never")));
    manager.addSnippet(snippet(QStringLiteral("off"), QStringLiteral("disabled"), false));
    // The trigger in a marker is trimmed before the lookup, the stored one is not: "padded" is
    // compared with "padded " and fails, and the marker gives way to its own trimmed trigger.
    manager.addSnippet(snippet(QStringLiteral("padded "), QStringLiteral("never")));
    // Stored with the single character U+00E9, while the table asks with "e" and the combining
    // accent U+0301. Comparing the characters one by one would miss it.
    manager.addSnippet(snippet(QStringLiteral("caf\u00e9"), QStringLiteral("coffee")));
    manager.addSnippet(snippet(QStringLiteral("\u00c9COLE"), QStringLiteral("school")));
    // The inserted text is not scanned again, so expansion is a single pass and snippets that name
    // each other cannot loop.
    manager.addSnippet(
        snippet(QStringLiteral("nest"), QStringLiteral("<%VoiceSnippet(sig)%> again")));

    struct Case
    {
        const char *name;
        QString input;
        QString expected;
    };
    // A marker of 21 characters such as "<%VoiceSnippet(sig)%>" becomes 10, which moves everything
    // after it by 11. Working from the last marker back keeps the positions of the earlier ones
    // valid. In "<%VoiceSnippet(\nsig)%>" the line break survives trimming, so "\nsig" matches no
    // trigger and is put out as it stands.
    const Case cases[] = {
        {"text without markers is unchanged", QStringLiteral("  plain text \n"),
            QStringLiteral("  plain text \n")},
        {"trigger matches whatever its letter case, only the marker is replaced",
            QStringLiteral("Mail me at <%VoiceSnippet(WORK EMAIL)%> , thanks."),
            QStringLiteral("Mail me at me@work.example , thanks.")},
        {"keyword in other letter case, blanks and tabs around the trigger",
            QStringLiteral("<%voicesnippet( \tsig\u00a0 )%>"), QStringLiteral("Best,\nAnna")},
        {"two markers, replaced last to first with texts of other lengths",
            QStringLiteral("<%VoiceSnippet(sig)%> and <%VoiceSnippet(work email)%>!"),
            QStringLiteral("Best,\nAnna and me@work.example!")},
        {"the same marker twice", QStringLiteral("<%VoiceSnippet(sig)%><%VoiceSnippet(sig)%>"),
            QStringLiteral("Best,\nAnnaBest,\nAnna")},
        {"a disabled snippet's trigger gives the trimmed trigger",
            QStringLiteral("x <%VoiceSnippet( off )%> y"), QStringLiteral("x off y")},
        {"an unknown trigger gives the trimmed trigger",
            QStringLiteral("x <%VoiceSnippet(\tno such thing )%> y"),
            QStringLiteral("x no such thing y")},
        {"line breaks are not trimmed", QStringLiteral("<%VoiceSnippet(\nsig)%>"),
            QStringLiteral("\nsig")},
        {"empty parentheses are no marker", QStringLiteral("a <%VoiceSnippet()%> b"),
            QStringLiteral("a <%VoiceSnippet()%> b")},
        {"a parenthesis inside the trigger is no marker", QStringLiteral("<%VoiceSnippet(a)b)%>"),
            QStringLiteral("<%VoiceSnippet(a)b)%>")},
        {"the first of two snippets with one trigger wins",
            QStringLiteral("<%VoiceSnippet(work email)%>"), QStringLiteral("me@work.example")},
        {"a stored trigger with a trailing blank never matches",
            QStringLiteral("<%VoiceSnippet(padded )%>"), QStringLiteral("padded")},
        {"canonically equivalent triggers match", QStringLiteral("<%VoiceSnippet(cafe\u0301)%>"),
            QStringLiteral("coffee")},
        {"full Unicode lower-casing", QStringLiteral("<%VoiceSnippet(\u00e9cole)%>"),
            QStringLiteral("school")},
        {"a marker inside an inserted text stays", QStringLiteral("<%VoiceSnippet(nest)%>"),
            QStringLiteral("<%VoiceSnippet(sig)%> again")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(manager.expandVoiceSnippets(c.input), c.expected) << c.name;
    }
}

// The enabled list drops disabled snippets; the voice list also drops those whose trigger is
// nothing but blanks. Both keep the order of adding and hand back " hi " with its blanks.
TEST_F(TextSnippetManagerTest, filteredListsKeepOrderAndStoredTriggers)
{
    TextSnippetManager manager(*defaults);
    EXPECT_TRUE(manager.enabledSnippets().isEmpty());
    EXPECT_TRUE(manager.voiceSnippets().isEmpty());
    EXPECT_EQ(manager.expandVoiceSnippets(QStringLiteral("<%VoiceSnippet(a)%>")), "a");

    const TextSnippet padded = snippet(QStringLiteral(" hi "), QStringLiteral("1"));
    // Space, tab, no-break space and ideographic space all count as blanks, so nothing is left of
    // this trigger.
    const TextSnippet blank = snippet(QStringLiteral(" \t\u00a0\u3000"), QStringLiteral("2"));
    const TextSnippet disabled = snippet(QStringLiteral("x"), QStringLiteral("3"), false);
    // A line break is not trimmed, so this trigger counts as filled, in keeping with the
    // line-break case of the expansion table.
    const TextSnippet lineBreak = snippet(QStringLiteral("\n"), QStringLiteral("4"));
    const TextSnippet plain = snippet(QStringLiteral("yo"), QStringLiteral("5"));
    for (const TextSnippet &s : {padded, blank, disabled, lineBreak, plain}) {
        manager.addSnippet(s);
    }
    EXPECT_EQ(manager.enabledSnippets(), (QList<TextSnippet> {padded, blank, lineBreak, plain}));
    EXPECT_EQ(manager.voiceSnippets(), (QList<TextSnippet> {padded, lineBreak, plain}));
    EXPECT_FALSE(blank.hasVoiceTrigger());
}

// Follows the running number of posts: 2 after two adds, 3 after the update, 5 after two toggles,
// 6 after a delete that finds nothing and 7 after the real one. Update and toggle stay silent on
// an unknown id; delete announces either way.
TEST_F(TextSnippetManagerTest, editsAreStoredAndAnnounced)
{
    TextSnippetManager manager(*defaults);
    EXPECT_EQ(posts, 0);
    int listChanges = 0;
    // The Qt signal is counted apart from the notification, to show that the two go out equally
    // often.
    QObject::connect(&manager, &TextSnippetManager::snippetsChanged, [&] { ++listChanges; });

    TextSnippet a = snippet(QStringLiteral("a"), QStringLiteral("A"));
    // Given in lower case because the stored form must be upper case; a fixed id also lets the
    // stored text be compared literally.
    a.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    a.name = QStringLiteral("Sign \"off\"");
    const TextSnippet b = snippet(QString(), QStringLiteral("B"), false);
    manager.addSnippet(a);
    manager.addSnippet(b);
    EXPECT_EQ(posts, 2);
    // Compares raw text, so the order of the keys and the escaped quotes are checked as well. The
    // prefix stops where the random id of b begins.
    EXPECT_TRUE(stored().startsWith(
        R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"Sign \"off\"",)"
        R"("voiceTrigger":"a","expansionText":"A","isEnabled":true},{"id":")"));

    // The copy keeps the id of b, by which the entry is found and replaced in its place.
    TextSnippet changed = b;
    changed.expansionText = QStringLiteral("B2");
    manager.updateSnippet(changed);
    EXPECT_EQ(manager.snippets(), (QList<TextSnippet> {a, changed}));
    EXPECT_EQ(posts, 3);
    // A new id matches no entry, and the update must not turn into an add.
    manager.updateSnippet(snippet(QStringLiteral("z"), QStringLiteral("Z")));
    EXPECT_EQ(manager.snippets().size(), 2);
    EXPECT_EQ(posts, 3);

    manager.toggleSnippet(a.id);
    EXPECT_FALSE(manager.snippets()[0].isEnabled);
    manager.toggleSnippet(a.id);
    EXPECT_TRUE(manager.snippets()[0].isEnabled);
    EXPECT_EQ(posts, 5);
    manager.toggleSnippet(QUuid::createUuid());
    EXPECT_EQ(posts, 5);

    manager.deleteSnippet(QUuid::createUuid());
    EXPECT_EQ(posts, 6);
    EXPECT_EQ(manager.snippets().size(), 2);
    EXPECT_EQ(listChanges, 6);

    // Shares the same store object, so this shows that the stored value decodes, not that it has
    // reached the file.
    TextSnippetManager reloaded(*defaults);
    EXPECT_EQ(reloaded.snippets(), manager.snippets());

    manager.deleteSnippet(a.id);
    EXPECT_EQ(manager.snippets(), (QList<TextSnippet> {changed}));
    EXPECT_EQ(posts, 7);
    EXPECT_EQ(TextSnippet::decodeList(stored()), manager.snippets());
}

TEST_F(TextSnippetManagerTest, unreadableListLoadsEmptyAndIsKeptAside)
{
    // Valid JSON that lacks only "isEnabled": one faulty element makes the whole list unreadable.
    const QByteArray unreadable = R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","name":"N",)"
                                  R"("voiceTrigger":"t","expansionText":"e"}])";
    defaults->set(QStringLiteral("textSnippets"), unreadable);
    // Has to be open before the manager is built, since loading, and the message about it, happen
    // in the constructor.
    Log::Capture log;
    TextSnippetManager manager(*defaults);
    EXPECT_TRUE(manager.snippets().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral(
                  "Failed to decode text snippets: element 0: key \"isEnabled\" not found")),
        1);
    EXPECT_EQ(stored(), unreadable); // loading leaves the stored value alone
    EXPECT_EQ(defaults->dataValue(QStringLiteral("textSnippets.unreadable")), unreadable);
    EXPECT_EQ(posts, 0);

    // The first edit overwrites the stored list. From here on the copy set aside is the only place
    // where the old bytes remain.
    manager.addSnippet(snippet(QStringLiteral("t"), QStringLiteral("e")));
    EXPECT_EQ(TextSnippet::decodeList(stored()), manager.snippets());
    EXPECT_EQ(defaults->dataValue(QStringLiteral("textSnippets.unreadable")), unreadable);

    // The same unreadable value at the next start is not kept twice.
    defaults->set(QStringLiteral("textSnippets"), unreadable);
    TextSnippetManager again(*defaults);
    EXPECT_FALSE(defaults->contains(QStringLiteral("textSnippets.unreadable.2")));
}

TEST(TextSnippetCoding, decodingFaults)
{
    const QByteArray good = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"N",)"
                            R"("voiceTrigger":"t","expansionText":"e","isEnabled":false})";
    struct Case
    {
        const char *name;
        QByteArray json;
        const char *error; // empty: decodes
    };
    // The variants are cut from the good object: chopped(1) drops the closing brace so that a key
    // can follow, and chopped(6) drops "false}" so that 1 takes the place of the Boolean.
    const Case cases[] = {
        {"lower-case id and unknown keys", "[" + good.chopped(1) + R"(,"x":1}])", ""},
        {"bad JSON", "[{", "not valid JSON"},
        {"not an array", "{}", "not a JSON array"},
        {"element not an object", "[1]", "element 0: not an object"},
        {"id is no UUID",
            R"([{"id":"nope","name":"N","voiceTrigger":"t","expansionText":"e",)"
            R"("isEnabled":true}])",
            "element 0: \"id\" is not a UUID"},
        {"isEnabled as a number", "[" + good.chopped(6) + "1}]",
            "element 0: \"isEnabled\" is not a Boolean"},
        {"a later element lacks a key",
            "[" + good
                + R"(,{"id":"0F8FAD5B-D9CB-469F-A165-)"
                  R"(70867728950E"}])",
            "element 1: key \"name\" not found"},
    };
    for (const Case &c : cases) {
        QString error;
        const auto decoded = TextSnippet::decodeList(c.json, &error);
        if (*c.error == '\0') {
            ASSERT_TRUE(decoded) << c.name << ": " << error.toStdString();
            // The sample says false, so a decoder that ignored the key and assumed true would be
            // noticed.
            EXPECT_FALSE(decoded->at(0).isEnabled) << c.name;
        } else {
            EXPECT_FALSE(decoded) << c.name;
            // Only the start is compared, which leaves room for further detail after it.
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error)))
                << c.name << ": " << error.toStdString();
        }
    }
}

TEST_F(TextSnippetManagerTest, failedEncodeKeepsTheStoredListAndStillAnnounces)
{
    TextSnippetManager manager(*defaults);
    manager.addSnippet(snippet(QStringLiteral("a"), QStringLiteral("A")));
    const QByteArray before = stored();
    Log::Capture log;
    // U+DC00 alone is half of a surrogate pair and has no valid UTF-8 form, which makes the
    // encoding fail.
    manager.addSnippet(snippet(QStringLiteral("b"), QString(QChar(0xDC00))));
    EXPECT_EQ(log.count(QStringLiteral("Failed to encode text snippets: ")), 1);
    // Memory and store now differ: the manager lists both snippets, the store still holds the
    // first one only.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(manager.snippets().size(), 2);
}

TEST_F(TextSnippetManagerTest, readsFromAnotherThreadWhileTheListChanges)
{
    TextSnippetManager manager(*defaults);
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    // Each snippet is switched off right after it is added, so the reader may find it enabled or
    // not at all, but must not see a disabled one in the voice list.
    QThread *reader = QThread::create([&] {
        while (!stop) {
            const QList<TextSnippet> voice = manager.voiceSnippets();
            for (const TextSnippet &s : voice) {
                EXPECT_TRUE(s.isEnabled);
            }
            manager.expandVoiceSnippets(QStringLiteral("<%VoiceSnippet(t)%>"));
            ++reads;
        }
    });
    reader->start();
    for (int i = 0; i < 100; ++i) {
        const TextSnippet s = snippet(QStringLiteral("t"), QString::number(i));
        manager.addSnippet(s);
        manager.toggleSnippet(s.id);
    }
    // The thread's function uses local variables by reference and a running QThread must not be
    // deleted, so the order is stop, wait, delete.
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_GT(reads, 0);
}

} // namespace
