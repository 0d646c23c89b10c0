#pragma once

#include "app/dictation/PasteOutcome.h"

#include <QObject>

class DesktopBackend;

// The omnibar's paste: the text on the clipboard, the paste keys 10 ms later, the user's
// clipboard back 0.2 s after the keys, and not before the target has read the text. No trust
// check: the keys are always tried.
class ClipboardPasteHelper : public QObject
{
    Q_OBJECT
public:
    static ClipboardPasteHelper &shared();
    explicit ClipboardPasteHelper(QObject *parent = nullptr);

    // Returns at once; the outcome follows through pasteFinished.
    virtual void paste(const QString &text);

    // Tests only; nullptr goes back to the shared desktop backend.
    void setBackend(DesktopBackend *backend) { backendOverride = backend; }

signals:
    void pasteFinished(const PasteOutcome &outcome);

private:
    DesktopBackend *backendOverride = nullptr;
};
