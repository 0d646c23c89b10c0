#include "app/dictation/PasteQueue.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/x11/PasteKeystroke.h"

#include <QGuiApplication>

namespace {
// A target may ask for several formats in a row; the last one's answer must still be ours.
constexpr qint64 quietAfterReadMs = 100;
// Keys that reached no text field are never followed by a read.
constexpr qint64 readWaitLimitMs = 2000;
constexpr qint64 readPollMs = 10;
} // namespace

PasteQueue &PasteQueue::shared()
{
    static PasteQueue *queue = new PasteQueue;
    return *queue;
}

DesktopBackend &PasteQueue::backend() const
{
    return backendOverride ? *backendOverride : DesktopBackend::shared();
}

void PasteQueue::logSaved(Style style) const
{
    const PasteboardSnapshot &snapshot = *clipboardSnapshot;
    if (style == Style::Dictation) {
        Log::line(QStringLiteral("📋 Saved ") + QString::number(snapshot.count())
            + QStringLiteral(" clipboard item(s) with types: ") + snapshot.typeList());
    } else {
        Log::line(QStringLiteral("📋 [ClipboardPasteHelper] Saved ")
            + QString::number(snapshot.count()) + QStringLiteral(" clipboard item(s)"));
    }
}

void PasteQueue::enqueue(Job job)
{
    if (!running) {
        running = true;
        failed = false;
        firstStyle = job.style;
        control = backend().clipboardControl();
        primarySnapshot.reset();
        if (control) {
            // Reading another program's clipboard takes round trips: run() saves it first.
            jobs.push_back(std::move(job));
            run(true);
            return;
        }
        clipboardSnapshot = PasteboardSnapshot::take(QClipboard::Clipboard);
        logSaved(job.style);
        // The text goes on the clipboard now, as the caller expects when the call returns.
        PasteboardSnapshot::putText(job.text);
        jobs.push_back(std::move(job));
        run(false);
        return;
    }
    Log::line(QStringLiteral("📋 Paste queued behind the paste in progress (")
        + QString::number(jobs.size()) + QStringLiteral(" waiting)"));
    jobs.push_back(std::move(job));
}

QCoro::Task<> PasteQueue::run(bool takeSnapshot)
{
    if (takeSnapshot) {
        clipboardSnapshot = co_await PasteboardSnapshot::read(control, QClipboard::Clipboard);
        logSaved(firstStyle);
    }
    bool first = !takeSnapshot;
    while (!jobs.empty()) {
        Job job = std::move(jobs.front());
        jobs.pop_front();
        if (!first) {
            PasteboardSnapshot::putText(job.text, QClipboard::Clipboard, control);
        }
        first = false;

        co_await Clock::shared().sleep(job.delayBeforeKeysMs);

        const std::optional<FrontmostApplication> target = backend().frontmostApplication();
        const PasteKeystroke keystroke = PasteKeystroke::forApplication(target);
        if (keystroke.pastesPrimary()) {
            if (!primarySnapshot) {
                primarySnapshot = co_await PasteboardSnapshot::read(control, QClipboard::Selection);
            }
            PasteboardSnapshot::putText(job.text, QClipboard::Selection, control);
        }
        const KeyChord chord = keystroke.pasteChord();
        const std::optional<SelectionReads> readsBefore = backend().selectionReads();
        const KeySendResult sent = co_await backend().sendKeyChord(chord);
        const qint64 keysAtMs = Clock::shared().elapsedMs();

        PasteOutcome outcome;
        outcome.keysSent = sent.sent;
        outcome.keys = chord.text();
        outcome.failure = sent.failure;
        outcome.target = target ? target->wmClassClass : QString();
        outcome.textLength = int(Text::characterCount(job.text));
        if (job.style == Style::Dictation) {
            Log::line(sent.sent ? QStringLiteral("Pasted text via ") + outcome.keys
                        + QStringLiteral(" simulation")
                                : QStringLiteral("Failed to send ") + outcome.keys
                        + QStringLiteral(": ") + sent.failure);
        } else if (!sent.sent) {
            Log::line(QStringLiteral("📋 [ClipboardPasteHelper] Failed to send ") + outcome.keys
                + QStringLiteral(": ") + sent.failure);
        }
        // Without the keys the text stays on the clipboard for the user to paste by hand.
        failed = failed || !sent.sent;
        if (job.done) {
            job.done(outcome);
        }
        if (sent.sent) {
            co_await Clock::shared().sleep(job.delayBeforeRestoreMs);
            // A loaded target reads the clipboard well after the keys: restoring first would
            // paste the user's old clipboard in place of the text.
            while (readsBefore) {
                const std::optional<SelectionReads> reads = backend().selectionReads();
                const qint64 now = Clock::shared().elapsedMs();
                if (!reads
                    || (reads->count > readsBefore->count
                        && now - reads->lastAtMs >= quietAfterReadMs)) {
                    break;
                }
                if (now - keysAtMs >= readWaitLimitMs) {
                    Log::line(QStringLiteral("📋 No program read the pasted text within ")
                        + QString::number(readWaitLimitMs) + QStringLiteral(" ms"));
                    break;
                }
                co_await Clock::shared().sleep(readPollMs);
            }
        }
    }
    restore();
    running = false;
    control = nullptr;
    clipboardSnapshot.reset();
    primarySnapshot.reset();
    emit idle();
}

void PasteQueue::restore()
{
    const QString tag
        = firstStyle == Style::Omnibar ? QStringLiteral("[ClipboardPasteHelper] ") : QString();
    if (failed) {
        Log::line(QStringLiteral("📋 ") + tag
            + QStringLiteral("Keeping the text on the clipboard: the paste keys were not sent"));
        return;
    }
    // PRIMARY only carried the text for the terminal's Shift+Insert: with nothing selected
    // before, nothing stays selected after.
    if (primarySnapshot && PasteboardSnapshot::holdsOwnData(QClipboard::Selection, control)) {
        if (primarySnapshot->isEmpty()) {
            PasteboardSnapshot::clear(QClipboard::Selection, control);
        } else {
            primarySnapshot->restore(QClipboard::Selection, control);
        }
    }
    if (!clipboardSnapshot || clipboardSnapshot->isEmpty()) {
        Log::line(QStringLiteral("📋 ") + tag + QStringLiteral("No clipboard contents to restore"));
        return;
    }
    // A copy the user made after our paste is theirs to keep.
    if (!PasteboardSnapshot::holdsOwnData(QClipboard::Clipboard, control)) {
        Log::line(QStringLiteral("📋 ") + tag
            + QStringLiteral("Clipboard changed since the paste - keeping the new contents"));
        return;
    }
    const int written = clipboardSnapshot->restore(QClipboard::Clipboard, control);
    Log::line(QStringLiteral("📋 ") + tag + QStringLiteral("Restored ") + QString::number(written)
        + QStringLiteral(" clipboard item(s)"));
}
