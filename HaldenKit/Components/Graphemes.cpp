#include "HaldenKit/Components/Graphemes.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace HUI {

namespace {

bool isRegionalIndicatorAt(const QString &s, qsizetype i)
{
    if (i < 0 || i + 1 >= s.size() || !s.at(i).isHighSurrogate()) {
        return false;
    }
    const char32_t code = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
    return code >= 0x1F1E6 && code <= 0x1F1FF;
}

// Inside a run of regional indicators, whether position splits a pair.
bool splitsFlag(const QString &s, qsizetype position)
{
    if (!isRegionalIndicatorAt(s, position) || !isRegionalIndicatorAt(s, position - 2)) {
        return false;
    }
    qsizetype start = position;
    while (isRegionalIndicatorAt(s, start - 2)) {
        start -= 2;
    }
    return ((position - start) / 2) % 2 == 1;
}

bool qtBoundary(const QString &s, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

} // namespace

bool isGraphemeBoundary(const QString &s, qsizetype position)
{
    if (position <= 0 || position >= s.size()) {
        return position == 0 || position == s.size();
    }
    // Below U+0300 nothing extends or joins the character before it; only CR LF stays together.
    // This spares the boundary finder, which segments the whole string, for nearly every call.
    const char16_t before = s.at(position - 1).unicode();
    const char16_t after = s.at(position).unicode();
    if (before < 0x300 && after < 0x300) {
        return !(before == u'\r' && after == u'\n');
    }
    if (isRegionalIndicatorAt(s, position) && isRegionalIndicatorAt(s, position - 2)) {
        return !splitsFlag(s, position);
    }
    return qtBoundary(s, position);
}

qsizetype nextGraphemeBoundary(const QString &s, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(position);
    qsizetype next = finder.toNextBoundary();
    while (next > 0 && next < s.size() && splitsFlag(s, next)) {
        next = finder.toNextBoundary();
    }
    return next < 0 ? s.size() : next;
}

qsizetype previousGraphemeBoundary(const QString &s, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(position);
    qsizetype previous = finder.toPreviousBoundary();
    while (previous > 0 && splitsFlag(s, previous)) {
        previous = finder.toPreviousBoundary();
    }
    return previous < 0 ? 0 : previous;
}

GraphemeKeys::GraphemeKeys(QObject *editor, Access access)
    : QObject(editor), access(std::move(access))
{
    editor->installEventFilter(this);
}

void GraphemeKeys::install(QLineEdit *editor)
{
    auto anchorOf = [editor]() -> qsizetype {
        if (!editor->hasSelectedText()) {
            return editor->cursorPosition();
        }
        const qsizetype start = editor->selectionStart();
        const qsizetype end = start + editor->selectedText().size();
        return editor->cursorPosition() == start ? end : start;
    };
    new GraphemeKeys(editor,
        {[editor] { return editor->text(); }, [editor] { return editor->cursorPosition(); },
            anchorOf,
            [editor](qsizetype anchor, qsizetype cursor) {
                editor->setSelection(int(anchor), int(cursor - anchor));
                if (anchor == cursor) {
                    editor->setCursorPosition(int(cursor));
                }
            },
            [editor](qsizetype from, qsizetype to) {
                editor->setSelection(int(from), int(to - from));
                editor->del();
            }});
}

void GraphemeKeys::install(QPlainTextEdit *editor)
{
    auto blockStart = [editor] { return editor->textCursor().block().position(); };
    new GraphemeKeys(editor,
        {[editor] { return editor->textCursor().block().text(); },
            [editor] { return editor->textCursor().positionInBlock(); },
            [editor, blockStart] {
                return qsizetype(editor->textCursor().anchor() - blockStart());
            },
            [editor, blockStart](qsizetype anchor, qsizetype cursor) {
                QTextCursor c = editor->textCursor();
                const int base = blockStart();
                c.setPosition(base + int(anchor));
                c.setPosition(base + int(cursor), QTextCursor::KeepAnchor);
                editor->setTextCursor(c);
            },
            [editor, blockStart](qsizetype from, qsizetype to) {
                QTextCursor c = editor->textCursor();
                const int base = blockStart();
                c.setPosition(base + int(from));
                c.setPosition(base + int(to), QTextCursor::KeepAnchor);
                c.removeSelectedText();
                editor->setTextCursor(c);
            }});
}

bool GraphemeKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) {
        return false;
    }
    const bool extend = mods == Qt::ShiftModifier;
    const QString text = access.text();
    const qsizetype cursor = access.cursor();
    const qsizetype anchor = access.anchor();
    const bool rtl = static_cast<QWidget *>(watched)->layoutDirection() == Qt::RightToLeft;
    auto differs = [&](qsizetype ours) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(cursor);
        const qsizetype qts = ours > cursor ? finder.toNextBoundary() : finder.toPreviousBoundary();
        return qts != ours;
    };
    switch (key->key()) {
    case Qt::Key_Right:
    case Qt::Key_Left: {
        if (rtl) {
            return false;
        }
        const bool forward = key->key() == Qt::Key_Right;
        if (!extend && anchor != cursor) {
            return false; // collapsing a selection: Qt's own rule
        }
        const qsizetype target
            = forward ? nextGraphemeBoundary(text, cursor) : previousGraphemeBoundary(text, cursor);
        if (!differs(target)) {
            return false;
        }
        access.select(extend ? anchor : target, target);
        return true;
    }
    case Qt::Key_Backspace:
    case Qt::Key_Delete: {
        if (anchor != cursor || extend) {
            return false;
        }
        const bool forward = key->key() == Qt::Key_Delete;
        const qsizetype other
            = forward ? nextGraphemeBoundary(text, cursor) : previousGraphemeBoundary(text, cursor);
        if (!differs(other)) {
            return false;
        }
        access.remove(std::min(cursor, other), std::max(cursor, other));
        return true;
    }
    default:
        return false;
    }
}

} // namespace HUI
