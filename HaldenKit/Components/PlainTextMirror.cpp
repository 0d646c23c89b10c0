#include "HaldenKit/Components/PlainTextMirror.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

bool isLoneSurrogateAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate()) {
        return i + 1 == text.size() || !text.at(i + 1).isLowSurrogate();
    }
    return c.isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// Whether a character is half a pair depends only on its neighbours, so an edit can change that
// only inside its range and for the one character on either side of it.
qsizetype loneSurrogatesAround(const QString &text, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = std::max<qsizetype>(0, from); i < std::min(to, text.size()); ++i) {
        count += isLoneSurrogateAt(text, i) ? 1 : 0;
    }
    return count;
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

bool PlainTextMirror::hasLoneSurrogates()
{
    text();
    return loneSurrogates > 0;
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
    if (added > largeChange || position < 0 || removed < 0 || added < 0
        || position + qsizetype(removed) > mirrored.size() || position + qsizetype(added) > length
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
    loneSurrogates -= loneSurrogatesAround(mirrored, position - 1, position + removed + 1);
    mirrored.replace(position, removed, inserted);
    loneSurrogates += loneSurrogatesAround(mirrored, position - 1, position + added + 1);
}

void PlainTextMirror::reload()
{
    mirrored = document ? document->toPlainText() : QString();
    loneSurrogates = loneSurrogatesAround(mirrored, 0, mirrored.size());
}

} // namespace HUI
