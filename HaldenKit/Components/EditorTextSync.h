#pragma once

#include "HaldenKit/Components/Binding.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace HUI {

// s without unpaired UTF-16 surrogates (a binding never holds half a character).
QString withoutLoneSurrogates(const QString &s);

// Keeps an editor widget and a caller's string binding in step, the way every text field of
// the library does:
// - the user's edits are written (committed text only; an input method's preedit is not
//   text yet), and only when they differ from the binding;
// - an outside value equal to what the editor shows changes nothing, so the caret, the
//   composition and the undo history survive a caller that echoes every keystroke;
// - an outside value that differs while a composition is open waits for the composition to
//   end (replacing the text would cancel it), and is dropped if the user's commit wins.
class EditorTextSync : public QObject
{
    Q_OBJECT
public:
    using Reader = std::function<QString()>;
    using Writer = std::function<void(const QString &)>;

    EditorTextSync(QWidget *editor, Binding<QString> text, Reader read, Writer write);

    // Call when the editor's text changed (its textChanged signal).
    void editorChanged();
    // For an editor that knows whether its text holds half a character: then a long text is
    // not searched for one on every key.
    void setLoneSurrogateTest(std::function<bool()> test) { hasLoneSurrogates = std::move(test); }
    // Shows the binding's value (after a rebinding or on start).
    void pull();
    bool isComposing() const { return composing; }
    const Binding<QString> &binding() const { return text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void outsideChanged();

    QWidget *editor;
    Binding<QString> text;
    Reader read;
    Writer write;
    std::function<bool()> hasLoneSurrogates;
    bool composing = false;
    bool pending = false;
    bool applying = false;
    bool writing = false;
};

} // namespace HUI
