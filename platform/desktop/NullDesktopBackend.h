/*
 * Lets callers keep using the DesktopBackend interface when there is no desktop to talk to, by
 * giving fixed negative answers together with the reason for them.
 */
#pragma once

#include "platform/desktop/DesktopBackend.h"

// A session without a desktop backend (no display, or turned off): nothing is available, and
// says why.
class NullDesktopBackend : public DesktopBackend
{
    Q_OBJECT
public:
    explicit NullDesktopBackend(QString reason);

    QString name() const override { return QStringLiteral("none"); }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return reason; }
    bool canSynthesizeKeys() const override { return false; }
    bool canCaptureScreen() override { return false; }
    GrabResult grabHotKey(int id, const KeyboardShortcut &shortcut) override;
    // Nothing to release, because grabHotKey never grants a grab.
    void ungrabHotKey(int id) override { }
    std::optional<FrontmostApplication> frontmostApplication() override { return std::nullopt; }
    bool activate(const FrontmostApplication &application) override { return false; }
    QCoro::Task<KeySendResult> sendKeyChord(KeyChord chord) override;
    bool primarySelectionBelongsTo(const FrontmostApplication &application) override
    {
        return false;
    }
    QCoro::Task<AccessibleSelection> accessibleSelection(qint64 processId) override;

private:
    // Set once at construction; unavailableReason returns it as it is, while sendKeyChord puts its
    // own words in front.
    QString reason;
};
