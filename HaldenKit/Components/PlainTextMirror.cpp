#include "HaldenKit/Components/PlainTextMirror.h"

#include <QTextCursor>
#include <QTextDocument>

namespace HUI {

namespace {

constexpr int largeChange = 64 * 1024;

// The separators a document stores, as toPlainText() spells them.
void toPlain(QString &text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0xfdd0: // frame start
        case 0xfdd1: // frame end
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = u'\n';
            break;
        case QChar::Nbsp:
            c = u' ';
            break;
        default:
            break;
        }
    }
}

} // namespace

PlainTextMirror::PlainTextMirror(QTextDocument *document) : QObject(document), document(document)
{
    connect(document, &QTextDocument::contentsChange, this, &PlainTextMirror::contentsChange);
    reload();
}

const QString &PlainTextMirror::text()
{
    // A change made from inside another contentsChange handler is not announced; its length
    // still gives it away.
    if (document && mirrored.size() != documentLength()) {
        reload();
    }
    return mirrored;
}

qsizetype PlainTextMirror::documentLength() const
{
    // characterCount() counts the last block's separator, which the plain text does not have.
    return qsizetype(document->characterCount()) - 1;
}

void PlainTextMirror::contentsChange(int position, int removed, int added)
{
    const qsizetype length = documentLength();
    // Qt counts the closing separator into changes that reach the document's end (setting or
    // clearing the whole text); those are whole-document costs anyway. A large range is read
    // whole too: the cursor assembles a selection by repeated appends, several times slower
    // than the document's own plain text.
    if (added > largeChange || position < 0 || removed < 0 || added < 0 || position + qsizetype(removed) > mirrored.size()
        || position + qsizetype(added) > length
        || mirrored.size() - removed + added != length) {
        reload();
        return;
    }
    QString inserted;
    if (added > 0) {
        QTextCursor range(document);
        range.setPosition(position);
        range.setPosition(position + added, QTextCursor::KeepAnchor);
        inserted = range.selectedText();
        toPlain(inserted);
        if (inserted.size() != added) {
            reload();
            return;
        }
    }
    mirrored.replace(position, removed, inserted);
}

void PlainTextMirror::reload()
{
    mirrored = document ? document->toPlainText() : QString();
}

} // namespace HUI
