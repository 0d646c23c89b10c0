#include "app/notes/model/NoteFileWorker.h"

#include "app/notes/storage/NotesError.h"

#include <QtConcurrent>

NoteFileWorker::NoteFileWorker(std::shared_ptr<NoteStore> store) : noteStore(std::move(store))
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

void NoteFileWorker::run(Job job, QObject *context, std::function<void(const QString &)> done)
{
    whenDone(run(std::move(job)), context, std::move(done));
}

void NoteFileWorker::whenDone(
    const QFuture<QString> &job, QObject *context, std::function<void(const QString &)> done)
{
    QFuture<QString>(job).then(context, [context, done = std::move(done)](const QString &failure) {
        QMetaObject::invokeMethod(
            context, [done, failure] { done(failure); }, Qt::QueuedConnection);
    });
}
