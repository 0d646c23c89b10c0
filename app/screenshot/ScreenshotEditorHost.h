#pragma once

#include <QString>

#include <functional>

class QWidget;

// What a session needs of its editor window.
class ScreenshotEditorHost
{
public:
    virtual ~ScreenshotEditorHost() = default;

    // Shows the window and registers it as a regular window of the app.
    virtual void show() = 0;
    // Unregisters and closes the window without asking anything.
    virtual void forceClose() = 0;
    // Tells the user that something failed (a copy whose file could not be written).
    virtual void showErrorMessage(const QString &message) = 0;
    // Asks "Discard screenshot?" as a sheet on the window; answer(true) for "Discard".
    virtual void askToDiscard(std::function<void(bool discard)> answer) = 0;
    // Commits text still open in an inline editor, so an export or a close never drops it.
    virtual void finishTextEditing() { }
    // The window itself (for dialogs, drags and tests), or null. When not null the host is that
    // widget, and the session deletes it later rather than at once.
    virtual QWidget *widget() = 0;
};
