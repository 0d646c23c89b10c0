#pragma once

#include "app/dictation/PasteOutcome.h"
#include "app/dictation/SavedPasteboardItem.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>

class DesktopBackend;

// Runs the pastes of the dictation and the omnibar one after another. A paste that comes while
// another is pending waits its turn; the user's clipboard is saved once, before the first, and
// written back once, after the last, and only while the clipboard still holds our own text.
// Where the backend sees other programs read our clipboard, the restore also waits for the
// target's read (100 ms quiet after it), or gives up 2 s after the keys.
class PasteQueue : public QObject
{
    Q_OBJECT
public:
    enum class Style { Dictation, Omnibar };

    struct Job
    {
        QString text;
        Style style = Style::Dictation;
        qint64 delayBeforeKeysMs = 0;
        qint64 delayBeforeRestoreMs = 0;
        std::function<void(const PasteOutcome &)> done;
    };

    static PasteQueue &shared();
    // Tests only; nullptr goes back to the shared desktop backend.
    void setBackend(DesktopBackend *backend) { backendOverride = backend; }

    void enqueue(Job job);
    bool isBusy() const { return running; }
    int pendingCount() const { return int(jobs.size()); }

signals:
    void idle();

private:
    QCoro::Task<> run(bool takeSnapshot);
    DesktopBackend &backend() const;
    void logSaved(Style style) const;
    void restore();

    std::deque<Job> jobs;
    bool running = false;
    Style firstStyle = Style::Dictation;
    std::optional<PasteboardSnapshot> clipboardSnapshot;
    std::optional<PasteboardSnapshot> primarySnapshot;
    bool failed = false;
    DesktopBackend *backendOverride = nullptr;
    // The backend's clipboard control for the whole run; nullptr uses QClipboard.
    ClipboardControl *control = nullptr;
};
