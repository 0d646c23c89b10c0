/*
 * Carries text both ways between an editor widget and a string binding without echoing a change
 * back to its source. The editor's changes enter through editorChanged(), outside ones through
 * outsideChanged() and pull(), and the applying and writing flags mark which side is being
 * changed. An event filter tracks input method composition, to hold back outside values until it
 * ends, and turns Ctrl+Y into redo.
 */
#include "HaldenKit/Components/EditorTextSync.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace HUI {

QString withoutLoneSurrogates(const QString &s)
{
    // Nearly every text has no surrogate at all; it is then returned as it is, uncopied.
    const auto surrogate
        = std::find_if(s.cbegin(), s.cend(), [](QChar c) { return c.isSurrogate(); });
    if (surrogate == s.cend()) {
        return s;
    }
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                out += c;
                // The pair is kept whole and its second half skipped. A high surrogate without a
                // partner is dropped, so "a", a lone half and "b" give "ab".
                out += s.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate()) {
            continue;
        }
        out += c;
    }
    return out;
}

EditorTextSync::EditorTextSync(QWidget *editor, Binding<QString> text, Reader read, Writer write)
    : QObject(editor)
    , editor(editor)
    , text(std::move(text))
    , read(std::move(read))
    , write(std::move(write))
{
    editor->installEventFilter(this);
    // this-> matters: the parameter of the same name has been moved from.
    this->text.observe(this, [this] { outsideChanged(); });
    pull();
}

void EditorTextSync::pull()
{
    const QString value = text.get();
    if (value == read()) {
        return;
    }
    // Writing makes the editor report a change; the flag keeps editorChanged() from sending it
    // back to the binding.
    applying = true;
    write(value);
    applying = false;
}

void EditorTextSync::editorChanged()
{
    if (applying) {
        return;
    }
    // The search for lone surrogates is skipped only if a test is set and reports none.
    const QString current
        = hasLoneSurrogates && !hasLoneSurrogates() ? read() : withoutLoneSurrogates(read());
    if (current == text.get()) {
        return;
    }
    // The user's text wins over an outside value still waiting for the composition to end.
    pending = false;
    writing = true;
    text.set(current);
    writing = false;
}

void EditorTextSync::outsideChanged()
{
    if (writing) {
        return;
    }
    if (composing) {
        // Recomputed on each change, so a value set back to what the editor shows cancels the
        // wait.
        pending = text.get() != read();
        return;
    }
    pull();
}

namespace {

bool isCtrlY(const QEvent *event)
{
    // The cast is valid only for key events; callers check the type first.
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_Y
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

} // namespace

bool EditorTextSync::eventFilter(QObject *watched, QEvent *event)
{
    // Qt binds redo to Ctrl+Shift+Z only on this desktop; Ctrl+Y is the other hand's habit.
    if (watched == editor && event->type() == QEvent::ShortcutOverride && isCtrlY(event)) {
        // Accepting the override makes Qt deliver Ctrl+Y as a key press instead of triggering a
        // shortcut.
        event->accept();
        return true;
    }
    if (watched == editor && event->type() == QEvent::KeyPress && isCtrlY(event)) {
        QKeyEvent redo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // This event passes through the filter again, but its key is Z, so it does not recurse.
        QCoreApplication::sendEvent(editor, &redo);
        return true;
    }
    if (watched == editor && event->type() == QEvent::InputMethod) {
        const auto *im = static_cast<QInputMethodEvent *>(event);
        const bool wasComposing = composing;
        composing = !im->preeditString().isEmpty();
        if (wasComposing && !composing && pending) {
            // Apply what the caller set during the composition once the editor has taken
            // the commit (unless the commit itself has been written since).
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Checked again, since by now a commit may have been written or a new
                    // composition begun.
                    if (pending && !composing) {
                        pending = false;
                        pull();
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace HUI
