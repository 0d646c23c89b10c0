#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Placeholder for the notes window until it is built: the openNotes hot key brings up a small
// "Notes" window that says so.
class NotesWindowController : public QObject
{
    Q_OBJECT
public:
    static NotesWindowController &shared();

    // Builds the window once; afterwards brings it to the front.
    void show();
    QWidget *window() const { return notesWindow; }

private:
    QPointer<QWidget> notesWindow;
};
