/*
 * Refuses hot keys, synthetic keys and accessible selections at once, passing on the stored reason
 * where the result has room for text.
 */
#include "platform/desktop/NullDesktopBackend.h"

NullDesktopBackend::NullDesktopBackend(QString reason) : reason(std::move(reason))
{
}

GrabResult NullDesktopBackend::grabHotKey(int id, const KeyboardShortcut &shortcut)
{
    return GrabResult::Unavailable;
}

QCoro::Task<KeySendResult> NullDesktopBackend::sendKeyChord(KeyChord chord)
{
    // Nothing is awaited before this refusal, and the chord is not looked at.
    co_return KeySendResult {false, QStringLiteral("synthetic keys are not available: ") + reason};
}

QCoro::Task<AccessibleSelection> NullDesktopBackend::accessibleSelection(qint64 processId)
{
    AccessibleSelection selection;
    selection.failure = reason;
    co_return selection;
}
