#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "app/shell/NotesWindow.h"
class QWidget;

// Owns the notes window for the life of the process: built on the first request, brought to
// the front on every later one. Quitting writes the open note first.
class NotesWindowController : public QObject
{
    Q_OBJECT
public:
    static NotesWindowController &shared();

    void show();
    QWidget *window() const;
    NotesWindow *notesWindow() const { return windowValue; }

    // A quit the user asked for (tray, Ctrl+Q): runs quit once the open note is written, or,
    // when it cannot be, after the user answers "Quit Anyway" in the notes window.
    void requestQuit(std::function<void()> quit);
    // Writes the open note and its index row; false when that failed. Nothing to do (true)
    // when the notes were never opened.
    bool saveBeforeQuit();
    // A quit nobody can be asked about (SIGTERM): a note that cannot be written is copied to
    // recoveryDir() and the notes window lets the quit through.
    void prepareForUnattendedQuit();
    static QString recoveryDir();

private:
    QPointer<NotesWindow> windowValue;
};
