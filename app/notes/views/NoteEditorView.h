#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemedWidget.h"
#include "app/notes/document/TextSelectionInfo.h"
#include "platform/core/Clock.h"

#include <QPointer>

#include <functional>
#include <memory>

class EditPopupView;
class EditPopupViewModel;
class NoteEditorViewModel;
class RichTextEditor;
class QLabel;

namespace HUI {
class ActionMenu;
class ScaleFadeTransition;
class Label;
class Text;
class TextInput;
} // namespace HUI

// The open note's pane: the title field with "Unsaved" and the "Actions" menu, the error
// strip, the text with the AI edit popup under its selection, and the footer. Made once per
// window and rebound to each opened note.
class NoteEditorView : public HUI::ThemedWidget
{
    Q_OBJECT
public:
    static constexpr qint64 selectionDebounceMs = 300;
    // Half the popup's width plus a 10 px inset; the gap between the selection and the popup.
    static constexpr int popupInset = 140;
    static constexpr int popupGap = 8;

    using PopupModelFactory = std::function<std::unique_ptr<EditPopupViewModel>()>;

    // popupModel makes the edit popup's model at its first showing; by default one over the
    // shared AI services.
    explicit NoteEditorView(QWidget *parent = nullptr, PopupModelFactory popupModel = {});
    ~NoteEditorView() override;

    void setViewModel(NoteEditorViewModel *model);
    NoteEditorViewModel *viewModel() const { return model; }

    HUI::TextInput *titleField() const { return titleInput; }
    HUI::Label *unsavedLabel() const { return unsaved; }
    HUI::ActionMenu *actionsMenu() const { return actions; }
    RichTextEditor *editor() const { return textEditor; }
    QWidget *errorStrip() const { return strip; }
    HUI::Text *errorText() const { return stripText; }
    HUI::Text *footerUnsaved() const { return footerState; }
    bool isActionsMenuOpen() const { return menuOpen; }
    void setActionsMenuOpen(bool open);

    EditPopupViewModel &editPopupViewModel();
    // Null until the popup is first shown.
    EditPopupView *editPopup() const { return popup; }
    bool isEditPopupShown() const { return showEditPopup; }
    // The last reported selection, in the editor area's coordinates.
    QRect popupAnchor() const { return popupAnchorRect; }
    // Where a popup of that size goes in an editor area of that size: centred on the selection
    // and kept 10 px inside the sides, under the selection, or over it when there is no room.
    static QRect popupFrame(const QSize &area, const QSize &popup, const QRect &anchor);
    void handleSelectionChange(const TextSelectionInfo &selection);

    // "# title", a blank line, then the text (attachments stand as U+FFFC).
    QString exportedText() const;
    void exportAsMarkdown();
    // The exported text into path, atomically; a failure goes to the note's error message.
    bool writeExport(const QString &path);
    void copyToClipboard();
    void saveVersion();
    // The file name the export proposes: the title with "/" and control characters replaced,
    // "Untitled" for an empty one.
    static QString exportFileName(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Gives the shown edit popup the keyboard; false when none is shown.
    bool focusEditPopup();

private:
    void refresh();
    void showError(const QString &message);
    void presentEditPopup(const TextSelectionInfo &selection);
    void hideEditPopup();
    void placeEditPopup();

    QPointer<NoteEditorViewModel> model;
    QList<QMetaObject::Connection> modelConnections;
    HUI::TextInput *titleInput;
    HUI::Label *unsaved;
    HUI::ActionMenu *actions;
    bool menuOpen = false;
    HUI::Binding<bool> menuBinding;
    HUI::Binding<QString> titleBinding;
    QWidget *strip;
    HUI::Text *stripText;
    RichTextEditor *textEditor;
    HUI::Text *footerState;

    PopupModelFactory popupFactory;
    std::unique_ptr<EditPopupViewModel> popupModel;
    EditPopupView *popup = nullptr;
    HUI::ScaleFadeTransition *popupTransition = nullptr;
    bool showEditPopup = false;
    TextSelectionInfo selectionInfo;
    QRect popupAnchorRect;
    Clock::TimerId selectionTimer = 0;
};
