// The transcript history as the settings file holds it: one JSON document of items.
#include "FuzzSupport.h"

#include "app/dictation/TranscriptHistoryManager.h"
#include "platform/core/UserDefaults.h"

#include <QDir>

TAVRIN_FUZZ_TARGET(history)
{
    QDir folder(fuzz::scratchRoot() + QStringLiteral("/history"));
    folder.removeRecursively();
    UserDefaults defaults(folder.filePath(QStringLiteral("settings.json")));
    defaults.set(TranscriptHistoryManager::storageKey, input);
    TranscriptHistoryManager history(defaults);
    for (const TranscriptItem &item : history.transcripts()) {
        (void)item.formattedDuration();
        // An item that was read is written back on the next save and must read back as itself.
        const std::optional<TranscriptItem> again = TranscriptItem::fromJson(item.toJson());
        if (!again || !(*again == item)) {
            qFatal("a history item does not read back as itself");
        }
    }
    (void)history.search(QStringLiteral("a"));
}
