#include "HaldenKit/Components/PlainTextLoader.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace HUI {

namespace {

// Where a piece of text starting at from and about length long ends: after the line break that
// follows (so "\r\n" is never split, and every block goes in whole), or at the end.
qsizetype sliceEnd(const QString &text, qsizetype from, qsizetype length)
{
    if (text.size() - from <= length) {
        return text.size();
    }
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), from + length);
    return lineEnd < 0 ? text.size() : lineEnd + 1;
}

bool editsText(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

PlainTextLoader::PlainTextLoader(QPlainTextEdit *editor) : QObject(editor), editor(editor)
{
    slices.setInterval(0);
    slices.callOnTimeout(this, [this] { appendSlice(sliceLength); });
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
}

void PlainTextLoader::load(const QString &value)
{
    QTextDocument *document = editor->document();
    if (loading) {
        slices.stop();
        document->setUndoRedoEnabled(undoWasEnabled);
        loading = false;
    }
    const qsizetype head
        = value.size() <= wholeLength ? value.size() : sliceEnd(value, 0, sliceLength);
    if (head == value.size()) {
        target.clear();
        editor->setPlainText(value);
        return;
    }
    target = value;
    next = head;
    loading = true;
    editor->setPlainText(value.left(head));
    // The history is empty now and stays so: the rest is part of the text that was set.
    undoWasEnabled = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    slices.start();
}

void PlainTextLoader::finish()
{
    if (loading) {
        appendSlice(target.size());
    }
}

void PlainTextLoader::appendSlice(qsizetype limit)
{
    QTextDocument *document = editor->document();
    const qsizetype end = sliceEnd(target, next, limit);
    // The plain-text layout answers every change by repainting the whole view and, for the
    // scroll bar, laying out the last screenful of blocks: for each slice, several times what
    // the slice itself costs. Text added below the view needs neither; the scroll bar learns
    // the length once, at the end.
    const bool endWasShown = showsEnd();
    {
        const QSignalBlocker quiet(document->documentLayout());
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringView(target).sliced(next, end - next).toString());
    }
    if (endWasShown) {
        editor->viewport()->update();
    }
    next = end;
    if (next == target.size()) {
        this->end();
    }
}

bool PlainTextLoader::showsEnd() const
{
    const QTextBlock bottom
        = editor->cursorForPosition(QPoint(0, editor->viewport()->height() - 1)).block();
    return bottom.next() == editor->document()->lastBlock()
        || bottom == editor->document()->lastBlock();
}

void PlainTextLoader::end()
{
    slices.stop();
    QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    editor->document()->setUndoRedoEnabled(undoWasEnabled);
    loading = false;
    target.clear();
    emit finished();
}

bool PlainTextLoader::eventFilter(QObject *watched, QEvent *event)
{
    if (loading && editsText(event->type())) {
        finish();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace HUI
