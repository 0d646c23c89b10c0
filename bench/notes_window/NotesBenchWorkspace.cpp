#include "bench/notes_window/NotesBenchWorkspace.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/SQLiteDatabase.h"
#include "app/notes/storage/WorkspaceIndex.h"

#include <QTimeZone>

#include <sqlite3.h>

namespace notes_bench {

void fillWorkspace(const QString &folder, int notes)
{
    WorkspaceIndex index(folder);
    const int files = std::min(notes, 50);
    for (int i = 0; i < files; ++i)
        index.createDocument(QStringLiteral("Note %1").arg(i));
    SQLiteDatabase db(index.databasePath());
    // The index's worker goes on reading its search cache in the background, and SQLite refuses
    // a second connection's write lock at once while it does unless told to wait.
    sqlite3_busy_timeout(db.handle(), 10000);
    const QDateTime base(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc());
    db.transaction([&] {
        for (int i = files; i < notes; ++i) {
            const QUuid id = QUuid::createUuid();
            const QString title = QStringLiteral("Meeting notes %1").arg(i);
            const QDateTime at = base.addSecs(i * 60);
            db.run("INSERT INTO documents (id, title, pinned, created_at, updated_at, file_path) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                {id, title, i % 100 == 0 ? 1 : 0, at, at, index.filePathFor(id)});
            db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, ?)",
                {NotesText::formatUUID(id), title});
        }
    });
}

} // namespace notes_bench
