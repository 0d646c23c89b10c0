#pragma once

#include <QWidget>

class NotesView;
class NotesViewModel;

// The notes window: the window manager's frame stands for the title bar, the title is the open
// note's. Closing only hides it, after the open note was written.
class NotesWindow : public QWidget
{
    Q_OBJECT
public:
    explicit NotesWindow(NotesViewModel &model, QWidget *parent = nullptr);

    NotesView *notesView() const { return view; }
    // Brings the window up focused, also right after a global hot key.
    void present();
    // The user chose to quit without saving: the close that quitting brings goes ahead.
    void allowUnsavedClose() { closeRefused = true; }

signals:
    // Ctrl+Q: quitting the app, which asks first when the open note cannot be written.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applyTheme();

    NotesViewModel &viewModel;
    NotesView *view;
    bool centred = false;
    // A close that could not save stays open once; the next one goes ahead.
    bool closeRefused = false;
};
