#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/ThemedWidget.h"

#include <QPointer>

class NoteEditorViewModel;
class RichTextEditor;
class QLabel;

namespace HUI {
class ActionMenu;
class Label;
class Text;
class TextInput;
} // namespace HUI

// The open note's pane: the title field with "Unsaved" and the "Actions" menu, the error
// strip, the text, and the footer. Made once per window and rebound to each opened note.
class NoteEditorView : public HUI::ThemedWidget
{
    Q_OBJECT
public:
    explicit NoteEditorView(QWidget *parent = nullptr);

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

    // "# title", a blank line, then the text (attachments stand as U+FFFC).
    QString exportedText() const;
    void exportAsMarkdown();
    void copyToClipboard();
    void saveVersion();
    // The file name the export proposes: the title with "/" and control characters replaced,
    // "Untitled" for an empty one.
    static QString exportFileName(const QString &title);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void showError(const QString &message);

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
};
