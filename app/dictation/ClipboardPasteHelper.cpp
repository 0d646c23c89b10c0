#include "app/dictation/ClipboardPasteHelper.h"

#include "app/dictation/PasteQueue.h"

#include <QPointer>

namespace {
constexpr qint64 delayBeforeKeysMs = 10;
constexpr qint64 delayBeforeRestoreMs = 200;
} // namespace

ClipboardPasteHelper &ClipboardPasteHelper::shared()
{
    static ClipboardPasteHelper *helper = new ClipboardPasteHelper;
    return *helper;
}

ClipboardPasteHelper::ClipboardPasteHelper(QObject *parent) : QObject(parent)
{
}

void ClipboardPasteHelper::paste(const QString &text)
{
    PasteQueue &queue = PasteQueue::shared();
    queue.setBackend(backendOverride);
    PasteQueue::Job job;
    job.text = text;
    job.style = PasteQueue::Style::Omnibar;
    job.delayBeforeKeysMs = delayBeforeKeysMs;
    job.delayBeforeRestoreMs = delayBeforeRestoreMs;
    QPointer<ClipboardPasteHelper> self(this);
    job.done = [self](const PasteOutcome &outcome) {
        if (self) {
            emit self->pasteFinished(outcome);
        }
    };
    queue.enqueue(std::move(job));
}
