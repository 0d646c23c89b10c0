#include "app/notes/model/NoteFileWorker.h"

#include "app/notes/storage/NotesError.h"

#include <QtConcurrent>

NoteFileWorker::NoteFileWorker(std::shared_ptr<NoteStore> store)
    : noteStore(std::move(store))
{
    // One thread, FIFO: the writes of a note must land in the order they were made.
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
}

NoteFileWorker::~NoteFileWorker()
{
    pool.waitForDone();
}

QFuture<QString> NoteFileWorker::run(Job job)
{
    return QtConcurrent::run(&pool, [store = noteStore, job = std::move(job)]() -> QString {
        try {
            job(*store);
            return {};
        } catch (const NotesError &error) {
            const QString text = error.description();
            return text.isEmpty() ? QStringLiteral("unknown error") : text;
        } catch (const std::exception &error) {
            return QString::fromLocal8Bit(error.what());
        }
    });
}
