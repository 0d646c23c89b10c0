#pragma once

#include "HaldenKit/Theme/ThemedWidget.h"

#include <functional>

class NotesViewModel;
class NoteEditorView;
class NoteListView;
class QStackedWidget;

namespace HUI {
class Blankslate;
class ConfirmationDialog;
class Dialog;
class PortalContainerView;
class SplitPageLayoutPane;
} // namespace HUI

// The notes window's content: the note list beside the open note's editor (or an empty
// state), and the list operations' errors in a dialog.
class NotesView : public HUI::ThemedWidget
{
    Q_OBJECT
public:
    explicit NotesView(NotesViewModel &model, QWidget *parent = nullptr);

    NotesViewModel &viewModel() const { return notes; }
    NoteListView *noteList() const { return list; }
    NoteEditorView *editorView() const { return editor; }
    HUI::Blankslate *emptyState() const { return empty; }
    HUI::SplitPageLayoutPane *pane() const { return sidePane; }
    HUI::Dialog *errorDialog() const { return dialog; }
    bool isErrorDialogShown() const { return showErrorDialog; }
    // The open note could not be written: asks "Cancel" / "Quit Anyway", and quits on the latter.
    void askToQuitAnyway(std::function<void()> quit);
    HUI::ConfirmationDialog *quitDialog() const { return quitQuestion; }
    // "No note selected", with a "New Note" button running newNote.
    static HUI::Blankslate *makeEmptyState(std::function<void()> newNote);
    // "Notes" without an open note.
    QString windowTitleText() const;

signals:
    void windowTitleTextChanged();

private:
    void currentEditorChanged();
    void errorChanged();

    NotesViewModel &notes;
    HUI::PortalContainerView *root;
    HUI::SplitPageLayoutPane *sidePane;
    NoteListView *list;
    QStackedWidget *detail;
    NoteEditorView *editor;
    HUI::Blankslate *empty;
    HUI::Dialog *dialog = nullptr;
    bool showErrorDialog = false;
    HUI::ConfirmationDialog *quitQuestion = nullptr;
    bool showQuitQuestion = false;
};
