#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Theme/Theme.h"

#include <QPlainTextEdit>

namespace HUI {
class EditorTextSync;
}

// A plain-text editor coloured by the theme its owner hands in (not the one around it): text
// in fgColor.default at Inter 13 px, the caret in fgColor.accent, and the selection as a
// background only, selection.bgColor while the editor has the focus in the active window and
// bgColor.muted otherwise. Every committed edit is written to the binding at once.
class ThemedTextEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    ThemedTextEditor(HUI::Binding<QString> text, const Theme &theme, QWidget *parent = nullptr);

    void setTheme(const Theme &theme);
    const Theme &theme() const { return currentTheme; }
    // The selection background painted now.
    QColor selectionColor() const;
    // Where the caret is drawn, in viewport coordinates; empty while it is not shown.
    QRect caretRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyTheme();

    Theme currentTheme;
    HUI::EditorTextSync *sync;
    // The caret's offset inside an open composition.
    int preeditCursor = 0;
    bool composing = false;
};
