/*
 * Supplies what desktop backends have in common: readable text for key chords and facilities, and
 * a default status report that a backend may override.
 */
#include "platform/desktop/DesktopBackend.h"

#include "platform/desktop/ShortcutKeyTable.h"

QString KeyChord::text() const
{
    // The replace covers the modifiers only; the key name is appended as it comes.
    return ShortcutKeyTable::modifierText(ShortcutKeyTable::carbonModifiers(modifiers))
               .replace(QStringLiteral(" + "), QStringLiteral("+"))
        + ShortcutKeyTable::keysymName(keysym);
}

QString facilityTitle(DesktopFacility facility)
{
    switch (facility) {
    case DesktopFacility::HotKeys:
        return QStringLiteral("Hot keys");
    case DesktopFacility::Paste:
        return QStringLiteral("Paste");
    case DesktopFacility::Clipboard:
        return QStringLiteral("Clipboard");
    case DesktopFacility::Selection:
        return QStringLiteral("Selected text");
    case DesktopFacility::Capture:
        return QStringLiteral("Screen capture");
    }
    return {};
}

// The reason is asked for once, and only when the backend is unavailable, so available entries
// carry empty text.
std::vector<FacilityStatus> DesktopBackend::facilities() const
{
    const bool available = isAvailable();
    const QString reason = available ? QString() : unavailableReason();
    std::vector<FacilityStatus> list;
    for (DesktopFacility facility : {DesktopFacility::HotKeys, DesktopFacility::Paste,
             DesktopFacility::Clipboard, DesktopFacility::Selection, DesktopFacility::Capture}) {
        list.push_back({facility, available, reason});
    }
    return list;
}

// Goes through the virtual facilities(), so a backend's own report counts. The text of a facility
// that works is withheld, and one missing from the list gives an empty string too.
QString DesktopBackend::facilityReason(DesktopFacility facility) const
{
    for (const FacilityStatus &status : facilities()) {
        if (status.facility == facility) {
            return status.works ? QString() : status.text;
        }
    }
    return {};
}
