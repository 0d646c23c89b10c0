/*
 * Feeds desktop entry text to DesktopEntry::parse and checks the name, lists and booleans it
 * yields, or the refusal and its message. Tables of rows cover locale choice and malformed text,
 * and each row names itself in the failure output. The last test goes through DesktopEntry::load
 * instead, because what it checks is the kind of file behind a path.
 */
#include "platform/desktop/DesktopEntry.h"

#include <gtest/gtest.h>

namespace {
std::optional<DesktopEntry> parse(const char *text, const QString &locale = QStringLiteral("C"))
{
    return DesktopEntry::parse(QByteArray(text), locale);
}
} // namespace

TEST(DesktopEntryTest, NameFollowsTheMostSpecificLocaleKey)
{
    const char *text = "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
                       "Name[de_AT]=Dateien (AT)\nName[sr@latin]=Datoteke\nExec=files\n";
    struct Row
    {
        const char *locale;
        const char *name;
    };
    // A locale with no key of its own falls back step by step: de_DE has no Name[de_DE], so
    // Name[de] applies, and sr_RS@latin reaches Name[sr@latin]. With no match at all, the plain
    // Name is used.
    const Row rows[] = {
        {"de_DE.UTF-8", "Dateien"},
        {"de_AT.UTF-8", "Dateien (AT)"},
        {"sr_RS.UTF-8@latin", "Datoteke"},
        {"fr_FR.UTF-8", "Files"},
        {"C", "Files"},
        {"", "Files"},
    };
    for (const Row &row : rows) {
        const auto entry = parse(text, QString::fromUtf8(row.locale));
        ASSERT_TRUE(entry) << row.locale;
        EXPECT_EQ(entry->name(), QString::fromUtf8(row.name)) << row.locale;
    }
}

TEST(DesktopEntryTest, ValuesResolveEscapesAndListsSplitAtUnescapedSemicolons)
{
    const auto entry = parse("# comment\n[Desktop Entry]\nType=Application\nName=A\\sB\\\\C\n"
                             "Categories=GNOME;GTK;Settings;\nKeywords=a\\;b;c;;\n"
                             "Hidden=true\nNoDisplay=True\n[Desktop Action new]\nName=Other\n");
    ASSERT_TRUE(entry);
    // Name=Other belongs to the later action group and must not replace this value.
    EXPECT_EQ(entry->name(), QStringLiteral("A B\\C"));
    EXPECT_EQ(entry->categories(),
        (QStringList {QStringLiteral("GNOME"), QStringLiteral("GTK"), QStringLiteral("Settings")}));
    EXPECT_EQ(entry->listValue(QStringLiteral("Keywords")),
        (QStringList {QStringLiteral("a;b"), QStringLiteral("c")}));
    EXPECT_TRUE(entry->boolValue(QStringLiteral("Hidden")));
    // Only the exact "true" is true.
    EXPECT_FALSE(entry->boolValue(QStringLiteral("NoDisplay")));
}

TEST(DesktopEntryTest, BrokenFilesAreRefused)
{
    struct Row
    {
        const char *name;
        QByteArray text;
    };
    // Past the empty text, each row has a single defect, so a refusal can be traced to one rule.
    const Row rows[] = {
        {"empty", ""},
        {"no main group", "[Desktop Action x]\nName=A\nType=Application\n"},
        {"key before group", "Name=A\n[Desktop Entry]\nType=Application\n"},
        {"line without =", "[Desktop Entry]\nType=Application\nName=A\ngarbage\n"},
        {"no Type", "[Desktop Entry]\nName=A\n"},
        {"no Name", "[Desktop Entry]\nType=Application\n"},
        {"bad header", "[Desktop Entry\nType=Application\nName=A\n"},
        {"not UTF-8", QByteArray("[Desktop Entry]\nType=Application\nName=\xff\xfe\n")},
    };
    for (const Row &row : rows) {
        // Declared inside the loop so that a message left by an earlier row cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(DesktopEntry::parse(row.text, QStringLiteral("C"), &error)) << row.name;
        EXPECT_FALSE(error.isEmpty()) << row.name;
    }
}

// An applications folder may hold a link to anything: a device was read without end.
TEST(DesktopEntryTest, AFileThatIsNoRegularFileIsRefusedUnread)
{
    for (const char *path : {"/dev/zero", "/dev/null", "/nonexistent/x.desktop"}) {
        QString error;
        EXPECT_FALSE(DesktopEntry::load(QString::fromLatin1(path), QStringLiteral("C"), &error))
            << path;
        EXPECT_FALSE(error.isEmpty()) << path;
    }
}
