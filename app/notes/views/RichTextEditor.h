#pragma once

#include "HaldenKit/Theme/ThemeClient.h"
#include "app/notes/document/AttachmentTextObject.h"
#include "app/notes/document/RichTextDocument.h"
#include "app/notes/document/TextSelectionInfo.h"

#include <QPointer>
#include <QWidget>

class NoteEditorViewModel;
class RichTextView;
class QLineEdit;

// The note's text area, made once per window and rebound to each opened note. It follows the
// pull rule: the text widget is reloaded only when the bound document's instance id changes;
// typed text stays in the widget until the model's save runs the sync, which writes it into
// the document. Remembers where each note was scrolled to for the life of the process.
class RichTextEditor
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    explicit RichTextEditor(QWidget *parent = nullptr);

    void setViewModel(NoteEditorViewModel *model);
    NoteEditorViewModel *viewModel() const { return model; }
    RichTextView *textView() const { return view; }
    AttachmentTextObject *attachmentObjects() const { return objects; }
    QWidget *findBar() const { return findRow; }

    // Moves typed text into the bound document; nothing when there is none.
    void syncContentToBinding();
    // Replaces the selection with the attachments, each on its own line, as one undo step.
    void insertAttachments(const QList<AttachmentInfo> &attachments);
    void insertTextAtSelection(const QString &text);
    void replaceSelection(const QString &text);
    void openFind();
    // The selection as the edit popup sees it; the text with "\n" for paragraph breaks.
    TextSelectionInfo currentSelectionInfo() const;

    struct ScrollPlace
    {
        int firstVisibleCharacter = 0;
        int offset = 0;
    };
    static QHash<QUuid, ScrollPlace> &scrollMemory();
    // The file cards' colours under a theme.
    static AttachmentTextObject::CardColors cardColors(const Theme &theme);

signals:
    // The selection changed (a bare caret move included).
    void selectionChanged();
    void errorReported(const QString &message);

protected:
    void themeChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void documentChanged();
    void bytesLoaded(const QUuid &id);
    void readImagesAhead();
    void watchDocument();
    void switchContent();
    void rememberScroll();
    void restoreScroll(const QUuid &id);
    void contentsChanged();
    void pasteFragment(const QByteArray &json);
    QList<AttachmentInfo> attachmentsIn(int from, int to) const;
    void findNext(bool backwards);

    RichTextView *view;
    AttachmentTextObject *objects;
    QWidget *findRow;
    QLineEdit *findField;
    QPointer<NoteEditorViewModel> model;
    QList<QMetaObject::Connection> modelConnections;
    QUuid currentInstanceId;
    QUuid currentDocumentId;
    bool loading = false;
    bool unsyncedText = false;
    // The new content's first frame is still to come; the images' bytes are read after it.
    bool readAheadAfterPaint = false;
};
