// Desktop entries of installed applications, read the way the application scan reads them.
#include "FuzzSupport.h"

#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/XdgApplications.h"

TAVRIN_FUZZ_TARGET(desktop_entry)
{
    // The first chunk is the locale, so localised keys meet every locale shape.
    fuzz::Reader reader(input);
    const QString locale = QString::fromUtf8(reader.chunk());
    QString error;
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(reader.rest(), locale, &error);
    if (!entry) {
        return;
    }
    for (const char *key : {"Type", "Name", "GenericName", "Comment", "Icon", "Exec", "Keywords",
             "Categories", "OnlyShowIn", "NotShowIn", "NoDisplay", "Hidden"}) {
        const QString name = QString::fromLatin1(key);
        (void)entry->localizedValue(name);
        (void)entry->listValue(name);
        (void)entry->boolValue(name);
    }
    (void)entry->name();
    (void)XdgApplications::isSettingsPanel(*entry);
    (void)XdgApplications::isShown(*entry, {QStringLiteral("GNOME"), QStringLiteral("KDE")});
}
