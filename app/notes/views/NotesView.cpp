/*
 * Lays out the notes window and keeps it in step with NotesViewModel. The list sits in a side pane
 * beside a stack that holds either the empty state or a single editor, reused for whichever note
 * is open. Control comes back through the model's signals: a changed editor swaps the stack's page
 * and renews the window title, a changed error message opens or hides the error dialog. The error
 * and quit dialogs are built anew for each message, hang on the portal container, and read their
 * shown state through bindings to flags of this view.
 */
#include "app/notes/views/NotesView.h"

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Dialog.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/PortalContainerView.h"
#include "HaldenKit/Components/SplitPageLayout.h"
#include "HaldenKit/Components/Text.h"
#include "app/notes/model/NoteEditorViewModel.h"
#include "app/notes/model/NotesViewModel.h"
#include "app/notes/views/NoteEditorView.h"
#include "app/notes/views/NoteListView.h"
#include "app/notes/views/RichTextEditor.h"
#include "app/notes/views/SafeAnswerFocus.h"

#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/TextInput.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

NotesView::NotesView(NotesViewModel &model, QWidget *parent) : ThemedWidget(parent), notes(model)
{
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);

    // The list and the dialogs below are all given this container as host, so it has to exist
    // before the list is made.
    root = new HUI::PortalContainerView(nullptr, this);
    list = new NoteListView(notes, root);
    sidePane = new HUI::SplitPageLayoutPane(list);
    sidePane->minWidth(200)
        .position(HUI::SplitPanePosition::start)
        .padding(HUI::SplitLayoutPadding::none)
        .divider(HUI::SplitDivider::line);
    rowLayout->addWidget(sidePane);
    // The list scrolls itself and fills the pane's height, so the pane never scrolls.
    if (auto *box = qobject_cast<QBoxLayout *>(list->parentWidget()->layout()))
        box->setStretchFactor(list, 1);

    detail = new QStackedWidget;
    editor = new NoteEditorView;
    empty = makeEmptyState([this] { notes.createDocument(QStringLiteral("Untitled")); });
    // The first widget added becomes a stack's current page, so the empty state shows until an
    // editor is set.
    detail->addWidget(empty);
    detail->addWidget(editor);
    rowLayout->addWidget(detail, 1);

    auto *page = new HUI::SplitPageLayout(row);
    root->setContent(page);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(root);

    // Qt chains the tab order only between widgets of one window, so this waits until the page is
    // in place. The order runs from the new-note button to the list to the title field.
    setTabOrder(list->newNoteButton(), list->listView());
    setTabOrder(list->listView(), editor->titleField());

    connect(&notes, &NotesViewModel::currentEditorChanged, this, &NotesView::currentEditorChanged);
    connect(&notes, &NotesViewModel::errorMessageChanged, this, &NotesView::errorChanged);
    // A new note is named first.
    connect(&notes, &NotesViewModel::documentCreated, this, [this] {
        editor->titleField()->editor()->setFocus(Qt::OtherFocusReason);
        // With the whole title selected, the first key typed replaces it.
        editor->titleField()->editor()->selectAll();
    });
    // The signal only reports later changes; this call picks up a note that is already open.
    currentEditorChanged();
}

HUI::Blankslate *NotesView::makeEmptyState(std::function<void()> newNote)
{
    auto *empty = new HUI::Blankslate;
    auto *icon = new HUI::Icon(QStringLiteral("doc.text"));
    icon->pixelSize(empty->theme().typography().display().size);
    empty->addPart(new HUI::BlankslateVisual(icon))
        .addPart(new HUI::BlankslateHeading(QStringLiteral("No note selected")))
        .addPart(new HUI::BlankslateDescription(
            QStringLiteral("Select a note from the list or create a new one")))
        .addPart(new HUI::BlankslatePrimaryAction(QStringLiteral("New Note"), std::move(newNote)));
    return empty;
}

// Falls back in two steps: no open note gives "Notes", an open note with an empty title gives
// "Untitled".
QString NotesView::windowTitleText() const
{
    NoteEditorViewModel *open = notes.currentEditor();
    if (!open)
        return QStringLiteral("Notes");
    return open->title().isEmpty() ? QStringLiteral("Untitled") : open->title();
}

// Also runs with no open note, where the editor gets a null view model. The unique connection
// keeps a note that is opened again from announcing its title twice. A title change in a note
// opened earlier only makes listeners ask again, and windowTitleText() reads the current editor.
void NotesView::currentEditorChanged()
{
    NoteEditorViewModel *open = notes.currentEditor();
    editor->setViewModel(open);
    detail->setCurrentWidget(open ? static_cast<QWidget *>(editor) : empty);
    if (open)
        connect(open, &NoteEditorViewModel::titleChanged, this, &NotesView::windowTitleTextChanged,
            Qt::UniqueConnection);
    emit windowTitleTextChanged();
}

// Clearing the message takes the hide branch and deletes nothing, so the dialog's own button and
// close handler may clear it. Only a new message replaces the dialog.
void NotesView::errorChanged()
{
    const std::optional<QString> message = notes.errorMessage();
    showErrorDialog = message.has_value();
    if (!showErrorDialog) {
        if (dialog)
            dialog->hide();
        return;
    }
    delete dialog;
    auto *text = new HUI::Text(*message);
    text->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted).multiline();
    HUI::Binding<bool> presented(
        [this] { return showErrorDialog; }, [this](bool open) { showErrorDialog = open; });
    dialog = new HUI::Dialog(presented, QStringLiteral("Error"), text, root);
    dialog->footerButtons({{QStringLiteral("OK"), HUI::ButtonVariant::primary,
        [this] { notes.setErrorMessage(std::nullopt); }}});
    // The OK button has already cleared the message when it closes the dialog; the check avoids
    // clearing it a second time.
    dialog->onClose([this](auto) {
        if (notes.errorMessage())
            notes.setErrorMessage(std::nullopt);
    });
    presented.notifyChanged();
}

// Puts the message together from title, reason and warning. A note "Plan" with the reason "Disk
// full." gives: "Plan" could not be saved. Disk full. If you quit now, changes since the last save
// are lost. Without a reason the middle sentence drops out.
void NotesView::askToQuitAnyway(std::function<void()> quit)
{
    NoteEditorViewModel *open = notes.currentEditor();
    const QString title
        = open && !open->title().isEmpty() ? open->title() : QStringLiteral("Untitled");
    const QString reason = open && open->errorMessage() ? *open->errorMessage() : QString();
    QString message = QStringLiteral("\"%1\" could not be saved.").arg(title);
    if (!reason.isEmpty())
        message += QLatin1Char(' ') + reason;
    message += QStringLiteral(" If you quit now, changes since the last save are lost.");
    // A question still open from an earlier attempt goes away together with its quit callback, so
    // only the latest callback can run.
    delete quitQuestion;
    showQuitQuestion = true;
    HUI::Binding<bool> presented(
        [this] { return showQuitQuestion; }, [this](bool shown) { showQuitQuestion = shown; });
    quitQuestion = HUI::ConfirmationDialog::withMessage(
        presented, QStringLiteral("Quit Without Saving?"), message, root);
    // Only the confirm gesture runs quit; closing the dialog in another way leaves the application
    // running.
    quitQuestion->confirmButtonContent(QStringLiteral("Quit Anyway"))
        .confirmButtonType(HUI::ConfirmationDialog::ConfirmButtonType::danger)
        .onClose(
            [quit = std::move(quit)](HUI::ConfirmationDialog::ConfirmationCloseGesture gesture) {
                if (gesture == HUI::ConfirmationDialog::ConfirmationCloseGesture::confirm)
                    quit();
            });
    presented.notifyChanged();
    focusCancelWhenShown(*quitQuestion);
}
