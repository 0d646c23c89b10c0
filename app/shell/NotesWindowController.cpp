/*
 * Creates the notes window on demand and makes sure the open note is written on the ways out of
 * the app. requestQuit() can ask the user and so may delay the quit, prepareForUnattendedQuit()
 * falls back to a copy on disk, and the hooks set up in show() make a last attempt to save. All of
 * them go through saveBeforeQuit(), and all do nothing for notes that were never opened.
 */
#include "app/shell/NotesWindowController.h"

#include "app/notes/model/NotesViewModel.h"
#include "app/notes/views/NoteEditorView.h"
#include "app/notes/views/NotesView.h"
#include "app/shell/NotesWindow.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>

NotesWindowController &NotesWindowController::shared()
{
    // Allocated and never deleted, so it does not depend on the order in which statics are
    // destroyed at exit.
    static auto *instance = new NotesWindowController;
    return *instance;
}

QWidget *NotesWindowController::window() const
{
    return windowValue;
}

void NotesWindowController::show()
{
    if (!windowValue) {
        NotesViewModel &model = NotesViewModel::shared();
        windowValue = new NotesWindow(model);
        connect(windowValue, &NotesWindow::quitRequested, this,
            [this] { requestQuit([] { QCoreApplication::quit(); }); });
        // Every way out of the app (tray, Ctrl+Q, SIGTERM, a logout) passes through one of these.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            // At aboutToQuit the quit can no longer be held back, so a failure is only logged.
            if (!saveBeforeQuit())
                Log::line(
                    QStringLiteral("📝 Notes: the open note could not be saved before quitting"));
        });
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { saveBeforeQuit(); });
        Log::line(QStringLiteral("📝 Notes window created"));
    }
    windowValue->present();
}

void NotesWindowController::requestQuit(std::function<void()> quit)
{
    // Also true without a window, so the code below can rely on windowValue being set.
    if (saveBeforeQuit()) {
        quit();
        return;
    }
    Log::line(QStringLiteral("📝 Notes: the open note could not be saved, asking before quitting"));
    windowValue->present();
    // Qt's quit closes every window first; without this the notes window would refuse again.
    windowValue->notesView()->askToQuitAnyway([window = windowValue, quit = std::move(quit)] {
        if (window)
            window->allowUnsavedClose();
        quit();
    });
}

bool NotesWindowController::saveBeforeQuit()
{
    // Without a window the view model is not touched, so quitting does not bring it to life.
    if (!windowValue)
        return true;
    return NotesViewModel::shared().saveForQuit();
}

QString NotesWindowController::recoveryDir()
{
    return Paths::dataDir() + QStringLiteral("/Recovered Notes");
}

void NotesWindowController::prepareForUnattendedQuit()
{
    if (!windowValue || saveBeforeQuit())
        return;
    NoteEditorView *editor = windowValue->notesView()->editorView();
    const QString folder = recoveryDir();
    // The time in front, down to the second, sorts the copies and keeps those of different moments
    // apart. Dots stand in for the colons of the time, and without a current editor the file name
    // is made from an empty title.
    const QString name
        = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss "))
        + NoteEditorView::exportFileName(NotesViewModel::shared().currentEditor()
                ? NotesViewModel::shared().currentEditor()->title()
                : QString());
    // The note file keeps its last saved state; what was typed since is in the copy.
    if (Paths::ensureDir(folder) && editor->writeExport(folder + QLatin1Char('/') + name))
        Log::line(
            QStringLiteral("📝 Notes: the open note could not be saved; a copy is in ") + folder);
    else
        Log::line(QStringLiteral("📝 Notes: the open note could neither be saved nor copied to ")
            + folder);
    // Runs whether or not the copy succeeded: nobody is there to answer, and a refused close would
    // hold up the quit.
    windowValue->allowUnsavedClose();
}
