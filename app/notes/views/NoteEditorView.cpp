/*
 * Shows one note for editing, with a title field, an actions menu, an error strip, the text editor
 * and a popup for the selected text. The state lives in the model given to setViewModel(); its
 * signals lead to refresh(), which copies the dirty flag and the error into the widgets. Export,
 * copy and version saving first push the editor's text into the model, and do nothing without one.
 * A selection change waits out a delay before the popup appears. eventFilter() then keeps the
 * popup in place and moves the keyboard focus between title, text and popup.
 */
#include "app/notes/views/NoteEditorView.h"

#include "HaldenKit/Components/ActionList.h"
#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/ActionMenu.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/Label.h"
#include "HaldenKit/Components/ScaleFadeTransition.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "app/editpopup/EditPopupView.h"
#include "app/editpopup/EditPopupViewModel.h"
#include "app/notes/model/NoteEditorViewModel.h"
#include "app/notes/views/RichTextEditor.h"
#include "app/notes/views/RichTextView.h"
#include "app/services/SessionClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Paints its fill from the theme: the error strip's background.
class StripBackground : public HUI::ThemedWidget
{
public:
    using ThemedWidget::ThemedWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), theme().bgColor.danger.muted);
    }
};

} // namespace

// Builds the rows from top to bottom and works without a model, which setViewModel() brings later.
// The title binding therefore looks at `model` on each call and gives an empty title while there
// is none.
NoteEditorView::NoteEditorView(QWidget *parent, PopupModelFactory popupModelFactory)
    : ThemedWidget(parent)
    , menuBinding([this] { return menuOpen; }, [this](bool open) { menuOpen = open; })
    , titleBinding([this] { return model ? model->title() : QString(); },
          [this](const QString &title) {
              if (model)
                  model->setTitle(title);
          })
    , popupFactory(std::move(popupModelFactory))
{
    // editPopupViewModel() calls the factory without testing it, so an empty one is replaced here.
    if (!popupFactory)
        popupFactory = [] { return std::make_unique<EditPopupViewModel>(); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    const auto &spacing = theme().spacing();
    headerRow->setContentsMargins(
        int(spacing.medium), int(spacing.small), int(spacing.medium), int(spacing.small));
    headerRow->setSpacing(int(spacing.medium));
    titleInput = new HUI::TextInput(QStringLiteral("Untitled"), titleBinding, header);
    titleInput->size(HUI::TextInputSize::large).block(false);
    titleInput->setAccessibleName(QStringLiteral("Title"));
    titleInput->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    headerRow->addWidget(titleInput, 1);
    unsaved = new HUI::Label(QStringLiteral("Unsaved"), header);
    unsaved->variant(HUI::LabelVariant::attention).size(HUI::LabelSize::small);
    headerRow->addWidget(unsaved);

    auto *list = new HUI::ActionList;
    auto item = [&](const QString &label, const QString &icon, std::function<void()> run) {
        auto *entry = new HUI::ActionListItem(label);
        // `run` is copied into the handler, because the helper and its arguments are gone when the
        // constructor ends.
        entry->leadingVisual(icon).onSelect([this, run] {
            // Closed before the action runs: a dialog must not open under the menu.
            setActionsMenuOpen(false);
            run();
        });
        list->addItem(entry);
    };
    item(QStringLiteral("Export as Markdown"), QStringLiteral("doc.text"),
        [this] { exportAsMarkdown(); });
    item(QStringLiteral("Copy to Clipboard"), QStringLiteral("doc.on.clipboard"),
        [this] { copyToClipboard(); });
    item(QStringLiteral("Save Version"), QStringLiteral("clock.arrow.circlepath"),
        [this] { saveVersion(); });
    actions = new HUI::ActionMenu(menuBinding, QStringLiteral("Actions"), list, header);
    actions->buttonVariant(HUI::ButtonVariant::invisible).buttonSize(HUI::ButtonSize::small);
    headerRow->addWidget(actions);
    column->addWidget(header);
    column->addWidget(new HUI::Divider(HUI::Divider::Orientation::horizontal, this));

    strip = new StripBackground(this);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(
        int(spacing.medium), int(spacing.xsmall), int(spacing.medium), int(spacing.xsmall));
    auto *stripIcon = HUI::Icon::danger(QStringLiteral("exclamationmark.triangle"), strip);
    stripRow->addWidget(stripIcon);
    stripText = new HUI::Text({}, strip);
    stripText->size(HUI::TextSize::small).variant(HUI::TextVariant::danger);
    stripRow->addWidget(stripText, 1);
    strip->hide();
    column->addWidget(strip);

    textEditor = new RichTextEditor(this);
    column->addWidget(textEditor, 1);
    // Editor errors go into the model and come back through errorMessageChanged, so the strip has
    // a single source.
    connect(textEditor, &RichTextEditor::errorReported, this, &NoteEditorView::showError);
    connect(textEditor, &RichTextEditor::selectionChanged, this,
        [this] { handleSelectionChange(textEditor->currentSelectionInfo()); });
    // eventFilter() needs the editor for its resizes and the text view for its key presses. The
    // popup is added when it is first built.
    textEditor->installEventFilter(this);
    textEditor->textView()->installEventFilter(this);
    // Another window taking the keyboard hides the popup; our own menus and tooltips do not.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focused) {
        if (!showEditPopup
            || (focused && (focused->type() == Qt::Popup || focused->type() == Qt::ToolTip)))
            return;
        // A null window means that no window of this application has the focus.
        if (!focused || focused != window()->windowHandle())
            hideEditPopup();
    });

    column->addWidget(new HUI::Divider(HUI::Divider::Orientation::horizontal, this));
    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(
        int(spacing.medium), int(spacing.xsmall), int(spacing.medium), int(spacing.xsmall));
    auto *footerText = new HUI::Text({}, footer);
    footerText->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    footerRow->addWidget(footerText);
    footerRow->addStretch(1);
    footerState = new HUI::Text(QStringLiteral("Unsaved"), footer);
    footerState->size(HUI::TextSize::small).variant(HUI::TextVariant::muted);
    footerRow->addWidget(footerState);
    column->addWidget(footer);

    // Shift+Tab from the actions menu leads back to the title; forward from the title,
    // eventFilter() jumps past the menu.
    setTabOrder(titleInput, actions);
    setTabOrder(actions, textEditor);
    titleInput->editor()->installEventFilter(this);
    // With no model yet, this hides both unsaved marks and the strip.
    refresh();
}

// The callback of a pending selection wait uses this view, so it must not run after the view is
// gone.
NoteEditorView::~NoteEditorView()
{
    Clock::shared().cancel(selectionTimer);
}

void NoteEditorView::setActionsMenuOpen(bool open)
{
    menuBinding.set(open);
}

// Accepts null, which empties and disables the title. The old model's connections are cut first,
// or its signals would go on driving this view alongside the new one's.
void NoteEditorView::setViewModel(NoteEditorViewModel *next)
{
    for (const auto &connection : modelConnections)
        disconnect(connection);
    modelConnections.clear();
    model = next;
    textEditor->setViewModel(next);
    if (model) {
        modelConnections.append(
            connect(model, &NoteEditorViewModel::isDirtyChanged, this, &NoteEditorView::refresh));
        modelConnections.append(connect(
            model, &NoteEditorViewModel::errorMessageChanged, this, &NoteEditorView::refresh));
        modelConnections.append(connect(model, &NoteEditorViewModel::titleChanged, this, [this] {
            // No echo: the field already shows what was typed into it.
            if (titleInput->editor()->text() != model->title())
                titleBinding.notifyChanged();
        }));
    }
    // Switching models does not itself emit titleChanged, so the field is told to read its title
    // again.
    titleBinding.notifyChanged();
    titleInput->setEnabled(model && !model->isReadOnly());
    refresh();
}

// Reads the state afresh instead of taking it from a signal's arguments, so different signals can
// share it and it can be called at any time. Without a model or an error the strip is hidden and
// its text emptied.
void NoteEditorView::refresh()
{
    const bool dirty = model && model->isDirty();
    unsaved->setVisible(dirty);
    footerState->setVisible(dirty);
    const std::optional<QString> error = model ? model->errorMessage() : std::nullopt;
    strip->setVisible(error.has_value());
    stripText->setText(error.value_or(QString()));
}

// Without a model the message is dropped, as the strip shows only the model's error.
void NoteEditorView::showError(const QString &message)
{
    if (model)
        model->setErrorMessage(message);
}

// Syncs first, because the model may lag behind what has been typed. The title becomes a heading
// above the plain text: `Plan` and `Buy milk` give `# Plan`, an empty line and `Buy milk`. Without
// a model the text is empty.
QString NoteEditorView::exportedText() const
{
    if (!model)
        return {};
    textEditor->syncContentToBinding();
    return QStringLiteral("# ") + model->title() + QStringLiteral("\n\n")
        + model->richDocument().plainText();
}

// Slashes and control characters become underscores, so that the title stays one file name: `a/b`
// gives `a_b.md`. A title of blanks only gives `Untitled.md`, while blanks around other text are
// kept.
QString NoteEditorView::exportFileName(const QString &title)
{
    QString name;
    for (QChar c : title)
        name += (c == QLatin1Char('/') || c.category() == QChar::Other_Control) ? QLatin1Char('_')
                                                                                : c;
    // ".md" alone would be a hidden file here.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Untitled");
    return name + QStringLiteral(".md");
}

void NoteEditorView::exportAsMarkdown()
{
    if (!model)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(window(), QStringLiteral("Export as Markdown"),
        folder + QLatin1Char('/') + exportFileName(model->title()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the chosen name has no suffix.
    dialog.setDefaultSuffix(QStringLiteral("md"));
    dialog.setNameFilter(QStringLiteral("Markdown (*.md);;Text (*.txt *.md)"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    writeExport(dialog.selectedFiles().first());
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failed step leaves
// an existing file as it was. The steps stop at the first failure, whose text goes to the error
// strip.
bool NoteEditorView::writeExport(const QString &path)
{
    // Tested again after exportAsMarkdown(), whose dialog runs an event loop in which the model
    // can be taken away.
    if (!model)
        return false;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(exportedText().toUtf8()) >= 0
        && file.commit())
        return true;
    model->setErrorMessage(QStringLiteral("Failed to export: ") + file.errorString());
    return false;
}

// Offers the same text as the export, heading included, as plain text only.
void NoteEditorView::copyToClipboard()
{
    if (!model)
        return;
    auto *data = new QMimeData;
    data->setText(exportedText());
    SessionClipboard::setMimeData(data);
}

void NoteEditorView::saveVersion()
{
    if (!model)
        return;
    // A version holds what is on screen, the last second of typing included.
    textEditor->syncContentToBinding();
    model->createCheckpoint();
}

// Built on first use and then kept, so the callbacks are set once and the popup view can hold on
// to the reference.
EditPopupViewModel &NoteEditorView::editPopupViewModel()
{
    if (!popupModel) {
        popupModel = popupFactory();
        // The insert operation is the editor's; the popup itself only ever replaces.
        popupModel->onInsertText
            = [this](const QString &text) { textEditor->insertTextAtSelection(text); };
        popupModel->onReplaceText
            = [this](const QString &text) { textEditor->replaceSelection(text); };
        popupModel->onDismiss = [this] { hideEditPopup(); };
    }
    return *popupModel;
}

// Works in the editor's coordinates: centred below the selection, else above it, else at the
// area's bottom edge. The sideways limits apply to the popup's centre, and where the area is
// narrower than two insets the right-hand limit wins.
QRect NoteEditorView::popupFrame(const QSize &area, const QSize &popup, const QRect &anchor)
{
    const int midX = anchor.x() + anchor.width() / 2;
    const int centreX = std::min(area.width() - popupInset, std::max(midX, popupInset));
    QRect frame(
        QPoint(centreX - popup.width() / 2, anchor.y() + anchor.height() + popupGap), popup);
    // QRect's bottom() is the last row inside, so a value equal to the height is already outside.
    // In an area 300 high, with a selection at y 250 that is 20 high, a popup of 100 would end at
    // 369 plus the gap; it goes above instead and starts at 150 less the gap.
    if (frame.bottom() >= area.height() && anchor.y() - popupGap - popup.height() >= 0)
        frame.moveBottom(anchor.y() - popupGap - 1);
    // Neither below nor above: inside the area, over the selection's end.
    if (frame.bottom() >= area.height())
        frame.moveBottom(area.height() - 1);
    // A popup taller than the area keeps its top in view: one of 100 in an area of 80 would
    // otherwise start at -20.
    if (frame.top() < 0)
        frame.moveTop(0);
    return frame;
}

// Each change restarts the wait, so the popup is presented once the selection has rested for
// selectionDebounceMs. A popup already open stays up meanwhile. An empty selection, a missing
// model or a read-only note hides it at once.
void NoteEditorView::handleSelectionChange(const TextSelectionInfo &selection)
{
    selectionInfo = selection;
    Clock::shared().cancel(selectionTimer);
    selectionTimer = 0;
    if (!selection.hasSelection || selection.selectedText.isEmpty() || !model
        || model->isReadOnly()) {
        hideEditPopup();
        return;
    }
    // From global into the editor area, where the popup lives.
    popupAnchorRect = QRect(textEditor->mapFromGlobal(selection.selectionRect.topLeft()),
        selection.selectionRect.size());
    selectionTimer = Clock::shared().after(selectionDebounceMs, this, [this, selection] {
        // This timer has fired, so its number must not be cancelled later.
        selectionTimer = 0;
        // A later turn of the event loop than the timer's.
        Clock::shared().after(0, this, [this, selection] { presentEditPopup(selection); });
    });
}

// Resets the popup's model to the new selection before showing it. The view and its transition are
// built the first time and reused. Nothing here moves the focus, so typing goes on in the text
// until focusEditPopup() or a click.
void NoteEditorView::presentEditPopup(const TextSelectionInfo &selection)
{
    EditPopupViewModel &popupState = editPopupViewModel();
    // A run for the earlier selection must not land on this one.
    popupState.cancel();
    popupState.setSelectedText(selection.selectedText);
    popupState.setState(EditPopupState::idle());
    popupState.setPromptText(QString());
    if (!popup) {
        popup = new EditPopupView(popupState, {}, textEditor);
        popup->installEventFilter(this);
        // Another state can change the size the popup asks for, so it is placed again.
        connect(
            &popupState, &EditPopupViewModel::stateChanged, this, &NoteEditorView::placeEditPopup);
        popupTransition = new HUI::ScaleFadeTransition(popup);
    }
    // Set before placing, as placeEditPopup() does nothing while it is false.
    showEditPopup = true;
    placeEditPopup();
    popupTransition->show();
    popup->raise();
}

// Does nothing when the popup is already hidden, so callers need not check. showEditPopup is set
// only after the popup, its transition and its model exist, so they are used here without a test.
void NoteEditorView::hideEditPopup()
{
    if (!showEditPopup)
        return;
    // Cleared first, so that a call coming back here from one of the steps below returns at once.
    showEditPopup = false;
    // Asked before hiding, which can itself take the focus out of the popup.
    const bool hadFocus = popup->isAncestorOf(QApplication::focusWidget());
    popupTransition->hide();
    // Leaving the popup drops its run: an answer must not arrive for a popup no longer shown.
    popupModel->cancel();
    if (hadFocus)
        textEditor->textView()->setFocus(Qt::OtherFocusReason);
}

// Returns false when the popup is hidden or holds nothing that takes the focus, so that the caller
// can go on to the next widget.
bool NoteEditorView::focusEditPopup()
{
    if (!popup || !showEditPopup) {
        return false;
    }
    // Its parts are rebuilt per state, so they sit anywhere in the window's focus chain: the
    // first Tab stop inside it in chain order.
    for (QWidget *w = popup->nextInFocusChain(); w != popup; w = w->nextInFocusChain()) {
        // The chain is a ring, so the walk ends when it meets the popup again. Widgets with a
        // focus proxy are passed over, as they would hand the focus to another widget.
        if (popup->isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

// Uses the anchor stored by the last selection change, so it can run again whenever the editor,
// the popup's contents or its state changes.
void NoteEditorView::placeEditPopup()
{
    if (!popup || !showEditPopup)
        return;
    popup->setGeometry(popupFrame(textEditor->size(), popup->sizeHint(), popupAnchorRect));
}

// Returning true keeps an event from the widget it was meant for. The resize and layout cases only
// react and let the event pass on.
bool NoteEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // Return or Tab ends the title and goes on to the text, as in a document: the actions menu
    // between them is left to Shift+Tab from the text and the pointer.
    if (watched == titleInput->editor() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool onward = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || key->key() == Qt::Key_Tab;
        // Shift+Return goes on to the text as well, while Shift+Tab is left to the normal backward
        // step.
        if (onward && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && !(key->modifiers() & Qt::ShiftModifier && key->key() == Qt::Key_Tab)) {
            textEditor->textView()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Tab is text in the note; Ctrl+Tab and Ctrl+Shift+Tab leave it, as in other document
    // editors, and the edit popup over a selection is the next stop.
    if (watched == textEditor->textView() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With Shift held, Qt usually reports the Tab key as Key_Backtab, so both are accepted.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && key->modifiers().testFlag(Qt::ControlModifier)) {
            const bool forward
                = key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier);
            // Forward tries the popup first and goes to the next widget if it takes no focus;
            // backward goes straight to the previous widget.
            if (!(forward && focusEditPopup())) {
                focusNextPrevChild(forward);
            }
            return true;
        }
    }
    if (watched == textEditor && event->type() == QEvent::Resize)
        placeEditPopup();
    // Qt sends LayoutRequest when a widget's contents need to be laid out again, which can change
    // the size hint used for placing.
    if (popup && watched == popup && event->type() == QEvent::LayoutRequest)
        placeEditPopup();
    if (popup && watched == popup && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Back to the text, whose selection is still there.
        hideEditPopup();
        // hideEditPopup() gives the focus back only if it was inside the popup; after Escape it
        // goes to the text in either case.
        textEditor->textView()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return ThemedWidget::eventFilter(watched, event);
}

void NoteEditorView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), theme().bgColor.default_);
}
