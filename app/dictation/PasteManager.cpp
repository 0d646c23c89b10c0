#include "app/dictation/PasteManager.h"

#include "app/dictation/PasteQueue.h"
#include "app/dictation/SavedPasteboardItem.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopBackend.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

namespace {
constexpr qint64 delayBeforeKeysMs = 100;
constexpr qint64 delayBeforeRestoreMs = 500;
} // namespace

PasteManager::PasteManager(QObject *parent) : QObject(parent)
{
}

DesktopBackend &PasteManager::backend() const
{
    return backendOverride ? *backendOverride : DesktopBackend::shared();
}

bool PasteManager::pasteLeftToUser() const
{
    return backend().pasteLeftToUser();
}

bool PasteManager::pasteText(const QString &text)
{
    const bool trusted = backend().canSynthesizeKeys();
    Log::line(QStringLiteral("🔍 Accessibility permission check result: ")
        + (trusted ? QStringLiteral("true") : QStringLiteral("false")));
    const QString desktopFile = QGuiApplication::desktopFileName();
    Log::line(QStringLiteral("🔍 Desktop file: ")
        + (desktopFile.isEmpty() ? QStringLiteral("unknown") : desktopFile));
    Log::line(QStringLiteral("🔍 App path: ") + QCoreApplication::applicationFilePath());

    if (!trusted) {
        Log::line(
            QStringLiteral("⚠️ Accessibility permission not granted. Cannot paste text."));
        const QString reason = backend().facilityReason(DesktopFacility::Paste);
        Log::line(QStringLiteral("Automatic paste needs an X11 session with the XTest extension (")
            + (reason.isEmpty() ? backend().unavailableReason() : reason) + QStringLiteral(")"));
        PasteboardSnapshot::putText(text, QClipboard::Clipboard, backend().clipboardControl());
        Log::line(
            QStringLiteral("✓ Text copied to clipboard. You can paste it manually with Ctrl+V"));
        return false;
    }

    Log::line(QStringLiteral("✅ Accessibility permission confirmed - proceeding with paste"));
    PasteQueue &queue = PasteQueue::shared();
    queue.setBackend(backendOverride);
    PasteQueue::Job job;
    job.text = text;
    job.style = PasteQueue::Style::Dictation;
    job.delayBeforeKeysMs = delayBeforeKeysMs;
    job.delayBeforeRestoreMs = delayBeforeRestoreMs;
    QPointer<PasteManager> self(this);
    job.done = [self](const PasteOutcome &outcome) {
        if (self) {
            emit self->pasteFinished(outcome);
        }
    };
    queue.enqueue(std::move(job));
    return true;
}
