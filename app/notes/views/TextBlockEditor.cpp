#include "app/notes/views/TextBlockEditor.h"

#include "HaldenKit/Components/Text.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TextBlockEditor::TextBlockEditor(HUI::Binding<QString> boundText, std::function<void()> commit,
    std::function<void()> cancel, QWidget *parent)
    : QWidget(parent)
    , text(std::move(boundText))
    , onCommit(std::move(commit))
    , onCancel(std::move(cancel))
    , view(new QPlainTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setFont(HUI::uiFont(fontSize));
    view->setFrameShape(QFrame::NoFrame);
    view->setUndoRedoEnabled(true);
    view->setTabChangesFocus(false);
    // Drawn over whatever holds it.
    view->setBackgroundVisible(false);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    view->document()->setDocumentMargin(inset);
    // Plain text keeps what was typed: nothing turns quotes or dashes into others.
    view->setPlainText(text.get());
    view->installEventFilter(this);
    setFocusProxy(view);
    connect(view, &QPlainTextEdit::textChanged, this, [this] {
        const QString typed = view->toPlainText();
        if (typed != text.get()) {
            text.set(typed);
        }
    });
    text.observe(this, [this] { showBoundText(); });
}

void TextBlockEditor::showBoundText()
{
    // Only a different text replaces the shown one: the caret and undo survive an echo.
    const QString bound = text.get();
    if (bound != view->toPlainText()) {
        view->setPlainText(bound);
    }
}

bool TextBlockEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier) {
                // A plain line feed, not the separator a rich editor puts for Shift+Return.
                view->textCursor().insertText(QStringLiteral("\n"));
                return true;
            }
            if (onCommit) {
                onCommit();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            if (onCancel) {
                onCancel();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
