#pragma once

#include "platform/core/Clock.h"
#include "platform/desktop/DesktopBackend.h"

#include <QList>

// Stands in for the X server where a test runs on the fake clock: records the keys it is asked
// to send and answers at once.
class FakeDesktopBackend final : public DesktopBackend
{
public:
    QString name() const override { return QStringLiteral("fake"); }
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    bool canSynthesizeKeys() const override { return true; }
    bool canCaptureScreen() override { return true; }
    GrabResult grabHotKey(int, const KeyboardShortcut &) override { return GrabResult::Grabbed; }
    void ungrabHotKey(int) override { }
    std::optional<FrontmostApplication> frontmostApplication() override { return front; }
    bool activate(const FrontmostApplication &) override { return true; }
    QCoro::Task<KeySendResult> sendKeyChord(KeyChord chord) override
    {
        sent.append(chord.text());
        if (!failure.isEmpty()) {
            co_return KeySendResult {false, failure};
        }
        co_return KeySendResult {true, {}};
    }
    bool primarySelectionBelongsTo(const FrontmostApplication &) override { return false; }
    QCoro::Task<AccessibleSelection> accessibleSelection(qint64) override
    {
        co_return AccessibleSelection {};
    }

    std::optional<SelectionReads> selectionReads() const override { return reads; }
    // Stands for the target fetching the pasted text from our clipboard.
    void targetReads()
    {
        reads = SelectionReads {reads ? reads->count + 1 : 1, Clock::shared().elapsedMs()};
    }

    std::optional<FrontmostApplication> front;
    // Unset: reads cannot be seen, as in a session without X.
    std::optional<SelectionReads> reads;
    QString failure;
    QStringList sent;
};
