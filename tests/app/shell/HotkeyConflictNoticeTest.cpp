/*
 * Checks the wording of the notification shown when hot keys are already taken. Each case hands a
 * list of conflicts and the path of the settings file to HotkeyConflictNotice::text and compares
 * the summary and the body as whole strings. The wording depends on how many keys are taken and,
 * for a single key, on whether the settings offer it.
 */
#include "app/shell/HotkeyConflictNotice.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Conflict = HotkeyConflictNotice::Conflict;

TEST(HotkeyConflictNotice, NamesEveryTakenKeyWithItsActionAndWhereItIsStored)
{
    // Lies under the home folder because the expected texts show that part shortened to ~.
    const QString settings = QDir::homePath() + QStringLiteral("/.config/Zundra/settings.json");
    // The first field is the stored name, which the text shows behind "KeyboardShortcuts_"; the
    // last says whether the settings offer this key.
    const Conflict omnibar {QStringLiteral("showOmnibar"), QStringLiteral("Alt + Space"),
        QStringLiteral("Show Omnibar"), true};
    const Conflict cancel {QStringLiteral("cancelRecording"), QStringLiteral("Ctrl + Esc"),
        QStringLiteral("Cancel Recording"), true};
    // With false as the last field the text does not send the user to Settings but says the action
    // has no hot key until the key is free.
    const Conflict notes {QStringLiteral("openNotes"), QStringLiteral("Ctrl + Alt + H"),
        QStringLiteral("Open Notes"), false};
    struct Case
    {
        const char *name;
        std::vector<Conflict> conflicts;
        QString summary;
        QString body;
    };
    // Three keys are joined as "A, B and C" in both sentences. The last case mixes in the key that
    // the settings do not offer, and the advice is still to choose other hot keys in Settings.
    const Case cases[] = {
        {"one key the settings can change", {omnibar}, QStringLiteral("Hot key in use"),
            QStringLiteral("Alt + Space is used by another program. Choose another hot key for "
                           "Show Omnibar in Settings.\nIt is stored as "
                           "\"KeyboardShortcuts_showOmnibar\" in ~/.config/Zundra/settings.json.")},
        {"a key the settings do not offer", {notes}, QStringLiteral("Hot key in use"),
            QStringLiteral("Ctrl + Alt + H is used by another program. Open Notes has no hot key "
                           "until it is free.\nIt is stored as \"KeyboardShortcuts_openNotes\" "
                           "in ~/.config/Zundra/settings.json.")},
        {"several keys in one notification", {omnibar, cancel, notes},
            QStringLiteral("Hot keys in use"),
            QStringLiteral("Alt + Space (Show Omnibar), Ctrl + Esc (Cancel Recording) and Ctrl + "
                           "Alt + H (Open Notes) are used by other programs. Choose other hot "
                           "keys in Settings.\nThey are stored as "
                           "\"KeyboardShortcuts_showOmnibar\", "
                           "\"KeyboardShortcuts_cancelRecording\" and "
                           "\"KeyboardShortcuts_openNotes\" in ~/.config/Zundra/settings.json.")},
    };
    for (const Case &c : cases) {
        // Puts the case's name into each failure message, since all cases run inside one test.
        SCOPED_TRACE(c.name);
        const HotkeyConflictNotice::Text text = HotkeyConflictNotice::text(c.conflicts, settings);
        EXPECT_EQ(text.summary, c.summary);
        EXPECT_EQ(text.body, c.body);
    }
}

} // namespace
