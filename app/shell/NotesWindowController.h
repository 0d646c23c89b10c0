#pragma once

#include <QObject>
#include <QPointer>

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

    // Writes the open note and its index row; false when that failed. Nothing to do (true)
    // when the notes were never opened.
    bool saveBeforeQuit();

private:
    QPointer<NotesWindow> windowValue;
};
