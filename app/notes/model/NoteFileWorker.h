#pragma once

#include "app/notes/storage/NoteStore.h"

#include <QFuture>
#include <QThreadPool>

#include <functional>
#include <memory>

// The one thread that touches an open note file: its writes (working state, blobs, versions)
// run in the order they were queued, so an fsync never stalls the GUI thread. A job gives
// back the failure's description, empty on success.
class NoteFileWorker
{
public:
    using Job = std::function<void(NoteStore &)>;

    explicit NoteFileWorker(std::shared_ptr<NoteStore> store);
    // Waits for the queued jobs; the store closes after the last one.
    ~NoteFileWorker();
    NoteFileWorker(const NoteFileWorker &) = delete;
    NoteFileWorker &operator=(const NoteFileWorker &) = delete;

    QFuture<QString> run(Job job);
    // Runs the job, then `done` with its failure on `context`'s thread in a later turn of that
    // thread's loop. QFuture::then calls at once when the job finished first, which would run
    // `done` inside the caller that queued the job.
    void run(Job job, QObject *context, std::function<void(const QString &)> done);
    static void whenDone(
        const QFuture<QString> &job, QObject *context, std::function<void(const QString &)> done);
    // Runs the job on the worker and waits for it.
    QString runAndWait(Job job) { return run(std::move(job)).result(); }
    void waitForIdle() { pool.waitForDone(); }

    const std::shared_ptr<NoteStore> &store() const { return noteStore; }

private:
    std::shared_ptr<NoteStore> noteStore;
    QThreadPool pool;
};
