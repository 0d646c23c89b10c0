/*
 * Checks the built-in hot keys against two tab-separated tables: the key bindings of desktops and
 * applications, and the candidate keys considered for each name. Rows pass from readTable() into
 * the cached list of bindings(), and ownersOf() searches that list for one key combination. Key
 * combinations are compared as plain text, so the tables must spell them exactly as displayText()
 * does, for example "Alt + Space". The first test guards the data itself, since missing rows would
 * make the collision checks pass without testing anything.
 */
#include "app/services/HotkeyNames.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

// The default hot keys against the default bindings of the common Linux desktops and the keys
// of common applications (data/desktop-key-bindings.tsv, collected from the desktops' own
// packages), and the table of keys considered for each name (data/hotkey-candidates.tsv).

namespace {

struct Binding
{
    QString owner;
    QString source;
    QString keys;
};

// Tab-separated rows without the '#' comment lines; each row with exactly `columns` fields.
QList<QStringList> readTable(const char *name, int columns)
{
    QFile file(QStringLiteral(TAVRIN_HOTKEY_DATA) + QLatin1Char('/') + QLatin1String(name));
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // If the open fails, atEnd() is true at once and the result is an empty list.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    QList<QStringList> rows;
    int line = 0;
    while (!file.atEnd()) {
        ++line;
        // chopped(1) takes off the newline, so the last row needs one too, or it loses its final
        // character.
        const QString text = QString::fromUtf8(file.readLine()).chopped(1);
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = text.split(QLatin1Char('\t'));
        // A row with a wrong number of fields fails the test and is left out, which lets callers
        // index the fields without checking.
        EXPECT_EQ(fields.size(), columns) << name << ":" << line << ": " << text.toStdString();
        if (fields.size() == columns) {
            rows.append(fields);
        }
    }
    return rows;
}

const QList<Binding> &bindings()
{
    // Read once, on first use. A read error is therefore reported in whichever test asks first.
    static const QList<Binding> all = [] {
        QList<Binding> list;
        for (const QStringList &row : readTable("desktop-key-bindings.tsv", 3)) {
            list.append({row[0], row[1], row[2]});
        }
        return list;
    }();
    return all;
}

// The owners ("GNOME", "Firefox" …) that bind these keys, sorted.
QStringList ownersOf(const QString &keys)
{
    // A set, because one owner may bind the same keys in several sources and should be named once.
    QSet<QString> owners;
    for (const Binding &binding : bindings()) {
        if (binding.keys == keys) {
            owners.insert(binding.owner);
        }
    }
    QStringList sorted(owners.begin(), owners.end());
    // The set has no fixed order, and the callers compare whole lists. Capitals sort before small
    // letters, so "Xfce" comes before "openbox".
    sorted.sort();
    return sorted;
}

TEST(DefaultHotkeyCollisions, TheDataCoversEveryDesktopAndApplication)
{
    QSet<QString> owners;
    for (const Binding &binding : bindings()) {
        owners.insert(binding.owner);
    }
    for (const char *owner :
        {"GNOME", "KDE Plasma", "Xfce", "Cinnamon", "MATE", "openbox", "Firefox", "Chromium",
            "Files", "Dolphin", "GNOME Terminal", "Konsole", "xfce4-terminal"}) {
        EXPECT_TRUE(owners.contains(QLatin1String(owner))) << owner;
    }
    // The literal keys are in the data where the desktops bind them: a reader that lost rows
    // would let any default pass.
    EXPECT_EQ(ownersOf(QStringLiteral("Alt + Space")),
        (QStringList {QStringLiteral("Cinnamon"), QStringLiteral("GNOME"),
            QStringLiteral("KDE Plasma"), QStringLiteral("MATE"), QStringLiteral("Xfce"),
            QStringLiteral("openbox")}));
}

TEST(DefaultHotkeyCollisions, NoDefaultIsBoundByADesktopOrACommonApplication)
{
    ASSERT_FALSE(bindings().isEmpty());
    for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
        const QString keys = definition.defaultShortcut.displayText();
        // An empty text would match no binding and slip through the loop below.
        ASSERT_FALSE(keys.isEmpty()) << definition.name.toStdString();
        for (const Binding &binding : bindings()) {
            EXPECT_NE(binding.keys, keys)
                << definition.name.toStdString() << " collides with " << binding.owner.toStdString()
                << " (" << binding.source.toStdString() << ")";
        }
    }
}

TEST(DefaultHotkeyCollisions, TheCandidateTableMatchesTheDataAndNamesTheDefaults)
{
    // Holds a list per name, so two rows marked "default" for one name give two entries and fail
    // the comparison below, as does a name with none.
    QMap<QString, QStringList> chosen;
    for (const QStringList &row : readTable("hotkey-candidates.tsv", 4)) {
        const QString &name = row[0];
        const QString &keys = row[1];
        SCOPED_TRACE((name + QStringLiteral(": ") + keys).toStdString());
        const QStringList owners = ownersOf(keys);
        // The third column is "-" for free keys, otherwise the sorted owners joined by commas
        // without spaces.
        EXPECT_EQ(owners.isEmpty() ? QStringLiteral("-") : owners.join(QLatin1Char(',')), row[2])
            << "the table's collisions differ from the data";
        ASSERT_TRUE(row[3] == QLatin1String("default") || row[3] == QLatin1String("no"));
        if (row[3] == QLatin1String("default")) {
            chosen[name].append(keys);
            EXPECT_TRUE(owners.isEmpty()) << "a default that collides";
        }
    }
    for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
        EXPECT_EQ(
            chosen.value(definition.name), QStringList {definition.defaultShortcut.displayText()})
            << definition.name.toStdString();
    }
    // Catches a default row whose name is not among the definitions, which the loop above would
    // not visit.
    EXPECT_EQ(chosen.size(), qsizetype(HotkeyNames::all().size()));
}

} // namespace
