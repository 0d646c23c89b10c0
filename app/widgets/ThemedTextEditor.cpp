/*
 * Extends Qt's plain-text editor with theme colours, a caret of its own and a two-way link to a
 * text binding. EditorTextSync carries text between editor and binding, using the mirror to read
 * the document. Theme colours go into the palette, which Qt uses for text and selection, while the
 * caret is filled in over the finished paint. Because Qt does not know about that caret, cursor
 * moves, focus changes and input-method events each request a repaint.
 */
#include "app/widgets/ThemedTextEditor.h"

#include "HaldenKit/Components/EditorTextSync.h"
#include "HaldenKit/Components/PlainTextMirror.h"
#include "HaldenKit/Components/Text.h"

#include <QInputMethodEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr double fontPixelSize = 13;

} // namespace

ThemedTextEditor::ThemedTextEditor(HUI::Binding<QString> text, const Theme &theme, QWidget *parent)
    : QPlainTextEdit(parent), currentTheme(theme)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFont(HUI::uiFont(fontPixelSize));
    viewport()->setAutoFillBackground(false);
    // Qt paints the caret in the text colour; this one is drawn in the accent colour.
    setCursorWidth(0);
    auto *plain = new HUI::PlainTextMirror(document());
    sync = new HUI::EditorTextSync(
        this, std::move(text), [plain] { return plain->text(); },
        [this](const QString &value) { setPlainText(value); });
    sync->setLoneSurrogateTest([plain] { return plain->hasLoneSurrogates(); });
    // Connected before the first pull, so that sync also hears of text changes the pull makes in
    // the editor.
    connect(this, &QPlainTextEdit::textChanged, sync, &HUI::EditorTextSync::editorChanged);
    // The whole viewport is repainted, which clears the caret from its old place as well as
    // drawing the new one.
    connect(
        this, &QPlainTextEdit::cursorPositionChanged, viewport(), qOverload<>(&QWidget::update));
    sync->pull();
    applyTheme();
}

void ThemedTextEditor::setTheme(const Theme &theme)
{
    currentTheme = theme;
    applyTheme();
}

void ThemedTextEditor::applyTheme()
{
    QPalette p = palette();
    const QColor text = currentTheme.fgColor.default_;
    // The Disabled group keeps the colours it had.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Base, Qt::transparent);
    }
    // The text control uses the Active group only while the editor has the focus, which it
    // also loses when its window is deactivated.
    p.setColor(QPalette::Active, QPalette::Highlight, currentTheme.selection.bgColor);
    p.setColor(QPalette::Inactive, QPalette::Highlight, currentTheme.bgColor.muted);
    setPalette(p);
    viewport()->update();
}

QColor ThemedTextEditor::selectionColor() const
{
    // Picks the palette group by the same focus condition that Qt paints the selection with, so
    // the reported colour matches the screen.
    const bool active = hasFocus() && isActiveWindow();
    return palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
}

QRect ThemedTextEditor::caretRect() const
{
    if (!hasFocus() || isReadOnly()) {
        return {};
    }
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) {
        // Without laid-out lines Qt's own cursor rectangle is used, its width w changed by 1 - w
        // to give exactly one pixel; a width of 0 becomes 1.
        return cursorRect().adjusted(0, 0, 1 - cursorRect().width(), 0);
    }
    // Inside a composition the caret is where the input method puts it in the preedit text,
    // which the layout holds after the cursor's position.
    const int position = cursor.positionInBlock() + (composing ? preeditCursor : 0);
    const QTextLine line = layout->lineForTextPosition(position);
    if (!line.isValid()) {
        return {};
    }
    // The block's geometry is in content coordinates; contentOffset shifts it by the scrolling
    // into the viewport, where the caret is painted.
    const QPointF origin
        = blockBoundingGeometry(block).translated(contentOffset()).topLeft() + layout->position();
    const double x = origin.x() + line.cursorToX(position);
    const double top = origin.y() + line.y();
    return QRect(int(x), int(top), 1, int(std::ceil(line.height())));
}

void ThemedTextEditor::paintEvent(QPaintEvent *event)
{
    // The base class paints first; the caret would otherwise lie under the text and selection.
    QPlainTextEdit::paintEvent(event);
    const QRect caret = caretRect();
    if (caret.isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.fillRect(caret, QColor(currentTheme.fgColor.accent));
}

void ThemedTextEditor::inputMethodEvent(QInputMethodEvent *event)
{
    // Recorded before the base class handles the event, so a caret computed during that handling
    // uses the new composition. A commit brings an empty preedit and ends it.
    composing = !event->preeditString().isEmpty();
    // The caret defaults to the end of the preedit and a Cursor attribute overrides it: for "kana"
    // that is 4, or 2 if the attribute starts at 2.
    preeditCursor = event->preeditString().size();
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor = attribute.start;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
    // Moving inside the preedit leaves the document's cursor where it was, so
    // cursorPositionChanged cannot be relied on to repaint the caret.
    viewport()->update();
}

void ThemedTextEditor::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    viewport()->update();
}

void ThemedTextEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // With the focus gone caretRect is empty, so this repaint removes the caret.
    viewport()->update();
}
