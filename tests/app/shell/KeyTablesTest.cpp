#include "HaldenKit/Components/KeyCombo.h"
#include "platform/desktop/ShortcutKeyTable.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

// The X keysym of the key a Qt key names, for the keys HaldenKit's table holds.
std::optional<quint32> keysymOf(int qtKey)
{
    if (qtKey >= 0x20 && qtKey <= 0x7e) {
        return QChar(qtKey).toLower().unicode();
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) {
        return XK_F1 + quint32(qtKey - Qt::Key_F1);
    }
    switch (qtKey) {
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Tab:
        return XK_Tab;
    case Qt::Key_Backspace:
        return XK_BackSpace;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_Delete:
        return XK_Delete;
    case Qt::Key_Home:
        return XK_Home;
    case Qt::Key_End:
        return XK_End;
    case Qt::Key_PageUp:
        return XK_Prior;
    case Qt::Key_PageDown:
        return XK_Next;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    default:
        return std::nullopt;
    }
}

} // namespace

// HaldenKit records keys by its own table when no desktop resolver is installed; the codes it
// writes must name the same keys, in the same words, as the table the grabs use.
TEST(KeyTables, HaldenKitsFallbackAgreesWithTheShortcutTable)
{
    for (const HUI::FallbackEntry &entry : HUI::fallbackKeyTable()) {
        SCOPED_TRACE(entry.code);
        EXPECT_EQ(ShortcutKeyTable::keyName(entry.code), QString::fromLatin1(entry.name));
        const std::optional<quint32> keysym = keysymOf(entry.qtKey);
        ASSERT_TRUE(keysym.has_value()) << entry.name;
        EXPECT_EQ(ShortcutKeyTable::keysymForKeyCode(entry.code), keysym) << entry.name;
    }
}
