#include "app/settings/PaddedTextEditor.h"

#include "platform/core/Text.h"

#include "HaldenKit/Components/FilteredActionListItem.h"
#include "HaldenKit/Components/Graphemes.h"

#include <QApplication>
#include <QTextCursor>

#include <algorithm>

PaddedTextEditor::PaddedTextEditor(HUI::Binding<QString> text, int maxCharacters, QWidget *parent)
    : QPlainTextEdit(parent), text(text), maxCharacters(maxCharacters)
{
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    setFont(mono);
    // The document margin pads all four sides as one inset.
    document()->setDocumentMargin(margin);
    setPlainText(text.get());
    connect(document(), &QTextDocument::contentsChange, this, &PaddedTextEditor::recordChange);
    connect(this, &QPlainTextEdit::textChanged, this, &PaddedTextEditor::enforceLimit);
    text.observe(this, [this] {
        // Leaves the caret and selection alone when the value is what the editor shows.
        const QString value = this->text.get();
        if (value != toPlainText()) {
            setPlainText(value);
        }
    });
}

void PaddedTextEditor::recordChange(int position, int, int added)
{
    changeStart = position;
    changeLength = added;
}

void PaddedTextEditor::enforceLimit()
{
    if (cutting) {
        return;
    }
    QString current = toPlainText();
    qsizetype excess = Text::characterCount(current) - maxCharacters;
    if (excess > 0) {
        // Cut the newest edit from its end back, so what was there before stays whole; a limit
        // lowered below the old text cuts the old text's end as well.
        const int start = std::clamp(changeStart, 0, int(current.size()));
        int end = std::clamp(changeStart + changeLength, start, int(current.size()));
        int cutFrom = end;
        while (excess > 0 && cutFrom > start) {
            cutFrom = int(HUI::previousGraphemeBoundary(current, cutFrom));
            --excess;
        }
        cutting = true;
        QTextCursor cursor(document());
        cursor.joinPreviousEditBlock();
        cursor.setPosition(cutFrom);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (excess > 0) {
            current = toPlainText();
            cursor.setPosition(int(HUI::leadingGraphemes(current, maxCharacters).size()));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.endEditBlock();
        QTextCursor caret = textCursor();
        caret.setPosition(std::min(cutFrom, int(toPlainText().size())));
        setTextCursor(caret);
        cutting = false;
        QApplication::beep();
        emit limitReached();
    }
    const QString value = toPlainText();
    if (value != text.get()) {
        text.set(value);
    }
}
