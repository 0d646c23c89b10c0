#pragma once

#include "app/notes/document/AttachmentInfo.h"

#include <QTextEdit>

#include <functional>

// The editor's text widget: takes dropped and pasted files, images and PDFs as attachments
// (drop prefers files, paste image data), keeps pasted HTML to its text, and copies a
// selection as plain text plus the note's own fragment format, so cut and paste keeps images.
class RichTextView : public QTextEdit
{
    Q_OBJECT
public:
    static inline const QString fragmentMimeType
        = QStringLiteral("application/x-tavrin-note-fragment");
    static constexpr qint64 maxAttachmentBytes = 50 * 1000 * 1000;

    explicit RichTextView(QWidget *parent = nullptr);

    // Inserts the attachments at the cursor as one undo step; the editor sets it.
    std::function<void(const QList<AttachmentInfo> &)> insertAttachments;
    // Reports a refused input (a file too large, unreadable, not a regular file).
    std::function<void(const QString &)> reportError;
    // The records of the attachments in a range, for the fragment format.
    std::function<QList<AttachmentInfo>(int from, int to)> attachmentsIn;
    // Pastes a fragment of this format (text with attachments) at the cursor.
    std::function<void(const QByteArray &)> pasteFragment;

    // What a drop at that point of the viewport inserts.
    void dropMimeData(const QMimeData *source, const QPoint &viewportPosition);

    // Files are read and images converted on a worker; tests wait for it.
    int pendingImports() const { return importsInFlight; }

signals:
    void importsFinished();

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void dropEvent(QDropEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;

private:
    void importFiles(const QStringList &paths);
    void importImageData(const QByteArray &data, const QString &mimeType, const QString &filename);
    void insertHtml(const QString &html);

    bool dropping = false;
    int importsInFlight = 0;
};
