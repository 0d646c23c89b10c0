#include "platform/desktop/DesktopBackend.h"

#include "platform/desktop/ShortcutKeyTable.h"

QString KeyChord::text() const
{
    return ShortcutKeyTable::modifierText(ShortcutKeyTable::carbonModifiers(modifiers))
               .replace(QStringLiteral(" + "), QStringLiteral("+"))
        + ShortcutKeyTable::keysymName(keysym);
}
