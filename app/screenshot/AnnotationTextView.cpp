/*
 * Provides the see-through plain-text editor that is laid over the canvas while a text annotation
 * is typed. Font size and colour are applied to the whole text, never to parts of it. Key presses
 * either end the edit through onFinishEditing, insert a newline, or fall through to QTextEdit.
 */
#include "app/screenshot/AnnotationTextView.h"

#include "app/screenshot/AnnotationText.h"
#include "platform/core/Log.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>

namespace {
// Margin on every side of the document; usedTextHeight takes it off again.
constexpr qreal inset = 4;
}

AnnotationTextView::AnnotationTextView(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("AnnotationTextView"));
    setAcceptRichText(false);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    document()->setDocumentMargin(inset);
    setFontPixelSize(pixelSize);
    setTextColor(color);
}

void AnnotationTextView::setFontPixelSize(qreal size)
{
    pixelSize = size;
    // A size of 18.6 displays at 19 pixels while fontPixelSize still returns 18.6. The floor of 1
    // is needed because QFont rejects pixel sizes of zero or less.
    QFont font = AnnotationText::textFont();
    // Pixel sizes are whole numbers in QFont; the exact size is kept in pixelSize.
    font.setPixelSize(std::max(1, qRound(size)));
    setFont(font);
    document()->setDefaultFont(font);
}

void AnnotationTextView::setTextColor(const QColor &value)
{
    color = value;
    QPalette p = palette();
    p.setColor(QPalette::Text, value);
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    // Typed text carries no colour of its own, so the whole text follows the palette.
    viewport()->update();
}

qreal AnnotationTextView::usedTextHeight()
{
    // The margin counts at both top and bottom: a document 40 high holds 32 of text.
    return std::max<qreal>(0, document()->size().height() - 2 * inset);
}

void AnnotationTextView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        Log::line(QStringLiteral(
            "🟣 AnnotationTextView.keyDown ESC detected - finishing text editing"));
        // Escape ends the edit through the same callback as Return, so it does not act as a
        // cancel. The key is swallowed even when no callback is set.
        if (onFinishEditing) {
            onFinishEditing();
        }
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Shift or Alt makes Return a line break; with any other modifier, Ctrl included, it still
        // finishes the edit.
        if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) {
            // QTextEdit's own Shift+Return inserts a line separator, not a newline.
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        Log::line(QStringLiteral(
            "🟣 AnnotationTextView.keyDown Enter detected - finishing text editing"));
        if (onFinishEditing) {
            onFinishEditing();
        }
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool AnnotationTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void AnnotationTextView::insertFromMimeData(const QMimeData *source)
{
    // Pastes and drops both arrive here. Taking only the plain text drops any formatting the
    // source carries.
    if (source->hasText()) {
        insertPlainText(source->text());
    }
}
