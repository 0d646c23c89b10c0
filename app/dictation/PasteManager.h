#pragma once

#include "app/dictation/PasteOutcome.h"

#include <QObject>

class DesktopBackend;

// Pastes a dictation into the application in front: the text goes on the clipboard, the paste
// keys follow 0.1 s later, and the user's clipboard comes back 0.5 s after the keys.
class PasteManager : public QObject
{
    Q_OBJECT
public:
    explicit PasteManager(QObject *parent = nullptr);

    // True when the paste has been scheduled; its outcome follows through pasteFinished.
    // False when synthetic keys are not available: the text is left on the clipboard.
    virtual bool pasteText(const QString &text);
    // True when this session cannot paste into other programs and nothing the user grants would
    // change that (a Wayland desktop): the user pastes with Ctrl+V.
    virtual bool pasteLeftToUser() const;

    // Tests only; nullptr goes back to the shared desktop backend.
    void setBackend(DesktopBackend *backend) { backendOverride = backend; }

signals:
    void pasteFinished(const PasteOutcome &outcome);

private:
    DesktopBackend &backend() const;
    DesktopBackend *backendOverride = nullptr;
};
