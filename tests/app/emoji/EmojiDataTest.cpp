/*
 * Checks that emoji data loads, decodes and can be searched, using both the shipped file and small
 * files written for a single test. The shipped data comes from the shared manager and is held
 * against exact counts and an installed colour font. Decoding is tested directly on byte strings,
 * while search, categories and failed loads go through a manager built on a path. An EmojiFile
 * removes its temporary directory when it goes, so it is kept alive beside the manager that reads
 * it.
 */
#include "app/emoji/EmojiDataManager.h"
#include "tests/app/emoji/EmojiFixture.h"

#include "platform/core/Log.h"

#include <QFontDatabase>
#include <QRawFont>

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Keeps the order of the list, so comparisons check sorting as well as content. The pointers are
// only read here, while the manager they came from is alive.
QStringList names(const QList<const EmojiData::Emoji *> &emojis)
{
    QStringList list;
    for (const EmojiData::Emoji *emoji : emojis) {
        list << emoji->name;
    }
    return list;
}

TEST(EmojiData, TheShippedFileLoadsWholeAndEveryEmojiHasAColourGlyph)
{
    const EmojiDataManager &manager = EmojiDataManager::shared();
    ASSERT_TRUE(manager.data());
    const EmojiData &data = *manager.data();
    QStringList categories;
    for (const auto &c : data.categories) {
        // Joins id and size, as in "people 529", so one comparison covers the order, the names and
        // the sizes of the categories.
        categories << QStringLiteral("%1 %2").arg(c.id).arg(c.emojis.size());
    }
    EXPECT_EQ(categories,
        QStringList({"people 529", "nature 152", "foods 133", "activity 85", "places 218",
            "objects 261", "symbols 223", "flags 269"}));
    // The eight category sizes above add up to this same 1870, so they leave no room for an emoji
    // outside the categories unless another is listed twice or unknown.
    EXPECT_EQ(data.emojis.size(), 1870);
    ASSERT_TRUE(data.aliases);
    EXPECT_EQ(data.aliases->size(), 61);
    int withEmoticons = 0;
    for (const auto &emoji : data.emojis) {
        withEmoticons += emoji.emoticons ? 1 : 0;
    }
    EXPECT_EQ(withEmoticons, 28);

    // The font is opened by path rather than by family name, so no substitute font can supply a
    // missing glyph.
    const QRawFont noto(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"), 24);
    ASSERT_TRUE(noto.isValid()) << "fonts-noto-color-emoji is not installed";
    QStringList unsupported;
    for (const auto &emoji : data.emojis) {
        // Without a skin native() is empty, and the loop below would pass without having checked
        // anything.
        ASSERT_FALSE(emoji.skins.isEmpty()) << emoji.id.toStdString();
        // Split into whole code points because many emojis lie above U+FFFF: U+1F600 takes two
        // QChars, and neither half could be looked up in the font.
        for (const uint codePoint : emoji.native().toUcs4()) {
            // Presentation selectors and joiners steer the shaping; they have no glyph of their
            // own.
            const bool steering = codePoint == 0xFE0F || codePoint == 0x200D;
            if (!steering && !noto.supportsCharacter(codePoint)) {
                unsupported << emoji.id;
                // One missing glyph is enough to list the emoji, and stopping here lists it once.
                break;
            }
        }
    }
    EXPECT_TRUE(unsupported.isEmpty()) << unsupported.join(' ').toStdString();
}

TEST(EmojiData, DecodingIsAllOrNothing)
{
    struct Row
    {
        const char *name;
        QByteArray json;
        bool loads;
    };
    const QByteArray skin = R"([{"unified": "1f600", "native": "x"}])";
    // Wraps one emoji's JSON into a complete file under the key "a". The tail lands after the
    // emojis map, and passing "" leaves out the aliases.
    auto file = [&](const QByteArray &emoji, const QByteArray &tail = R"(, "aliases": {})") {
        return R"({"categories": [{"id": "people", "emojis": ["a"]}], "emojis": {"a": )" + emoji
            + "}" + tail + "}";
    };
    // A single bad value anywhere rejects the whole file. The fixture row also shows what is
    // accepted: a fractional version (13.1), emoticons set to null, an empty skins list and the
    // unknown key "sheet".
    const Row rows[] = {
        {"the fixture", smallEmojiFile, true},
        {"no aliases",
            file(R"({"id": "a", "name": "A", "keywords": [], "skins": )" + skin + "}", ""), true},
        {"unknown keys ignored",
            file(R"({"id": "a", "name": "A", "keywords": [], "skins": )" + skin
                + R"(, "extra": [1]})"),
            true},
        {"emoji without keywords", file(R"({"id": "a", "name": "A", "skins": )" + skin + "}"),
            false},
        {"skin without native",
            file(R"({"id": "a", "name": "A", "keywords": [], "skins": [{"unified": "1"}]})"),
            false},
        {"keyword not a string",
            file(R"({"id": "a", "name": "A", "keywords": [1], "skins": )" + skin + "}"), false},
        {"version as text",
            file(R"({"id": "a", "name": "A", "keywords": [], "skins": )" + skin
                + R"(, "version": "13"})"),
            false},
        {"fractional skin x",
            file(
                R"({"id": "a", "name": "A", "keywords": [], "skins": [{"unified": "1", "native": "x", "x": 1.5}]})"),
            false},
        {"category without emojis", R"({"categories": [{"id": "people"}], "emojis": {}})", false},
        {"no emojis map", R"({"categories": []})", false},
        {"aliases not strings", R"({"categories": [], "emojis": {}, "aliases": {"a": 1}})", false},
        {"malformed JSON", R"({"categories": [)", false},
        {"not an object", R"([])", false},
    };
    for (const Row &row : rows) {
        QString error;
        const auto data = EmojiData::decode(row.json, &error);
        EXPECT_EQ(data.has_value(), row.loads) << row.name << ": " << error.toStdString();
        // The error text is set exactly when decoding fails, so a caller can rely on either sign.
        EXPECT_EQ(error.isEmpty(), row.loads) << row.name;
    }
}

TEST(EmojiData, SearchMatchesNamesKeywordsAndEmoticonsInNameOrder)
{
    EmojiFile file;
    const EmojiDataManager manager(file.path);
    ASSERT_TRUE(manager.data());
    struct Row
    {
        const char *query;
        QStringList found;
    };
    // An empty query finds nothing rather than everything. Names and keywords match in either
    // case, but emoticons only as written: "XD" finds the wink and "xd" does not. Queries are not
    // trimmed, so one space finds the two names that contain a space and two spaces find none.
    // "Apple" turns up although no category lists it.
    const Row rows[] = {
        {"", {}},
        {"face", {"Grinning Face", "Winking Face"}},
        {"FACE", {"Grinning Face", "Winking Face"}},
        {"HaPpY", {"Grinning Face"}},
        // Upper-case Latin sorts before lower-case: "Apple" < "Winking Face" < "zebra".
        {"e", {"Apple", "Grinning Face", "Winking Face", "zebra"}},
        {";)", {"Winking Face"}},
        {"XD", {"Winking Face"}},
        {"xd", {}},
        // Ids take no part.
        {"grinning_", {}},
        {"wink", {"Winking Face"}},
        {" ", {"Grinning Face", "Winking Face"}},
        {"  ", {}},
        {"stripes", {"zebra"}},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(names(manager.search(QString::fromUtf8(row.query))), row.found)
            << '"' << row.query << '"';
    }
}

TEST(EmojiData, CategoriesListTheirEmojisInOrderWithoutUnknownIds)
{
    EmojiFile file;
    const EmojiDataManager manager(file.path);
    // The file lists "missing" between these two, but the map has no such emoji, so it is skipped
    // and the others keep their order.
    EXPECT_EQ(names(manager.emojisInCategory(QStringLiteral("people"))),
        QStringList({"Grinning Face", "Winking Face"}));
    EXPECT_TRUE(manager.emojisInCategory(QStringLiteral("nature")).isEmpty());
    // This entry has an empty skins list; native() must then give an empty string instead of
    // reading a first skin.
    EXPECT_EQ(manager.data()->emojis.value(QStringLiteral("apple")).native(), QString());
}

TEST(EmojiData, AFailedLoadLogsOneLineAndFindsNothing)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> bytes;
    };
    // A device in the data file's place was read to the end (from /dev/zero, without end).
    const Row rows[] = {{"missing file", std::nullopt},
        {"bad file", QByteArray(R"({"categories": 1})")}, {"a device", std::nullopt}};
    for (const Row &row : rows) {
        // Created anew for every row, so the count at the end belongs to this row's load alone.
        Log::Capture log;
        // Filled only for the row that brings bytes. It lives outside the if so that the file
        // still exists when the manager opens it.
        std::optional<EmojiFile> file;
        // The string_view makes this compare characters; two const char pointers would compare
        // addresses.
        QString path = std::string_view(row.name) == "a device"
            ? QStringLiteral("/dev/zero")
            : QStringLiteral("/nonexistent/emojis.json");
        if (row.bytes) {
            file.emplace(*row.bytes);
            path = file->path;
        }
        const EmojiDataManager manager(path);
        EXPECT_FALSE(manager.data()) << row.name;
        EXPECT_TRUE(manager.search(QStringLiteral("face")).isEmpty()) << row.name;
        EXPECT_TRUE(manager.emojisInCategory(QStringLiteral("people")).isEmpty()) << row.name;
        // Counted after both lookups, so it also shows that querying a manager without data adds
        // no further lines.
        EXPECT_EQ(log.count(QStringLiteral("Emoji data not loaded")), 1) << row.name;
    }
}

} // namespace
