#pragma once

#include "HaldenKit/Components/Binding.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;

// One block of plain text edited in place: the UI font at 14 px, an 8 × 8 inset, undo, no
// substitutions of quotes or dashes and no background of its own. Return commits, Shift+Return
// breaks the line and Escape cancels; every other key edits. The text is the caller's: typing
// writes it, and an outside change that differs from what the editor shows replaces it.
//
//     auto *editor = new TextBlockEditor(text, [=] { save(); }, [=] { revert(); }, this);
class TextBlockEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr double fontSize = 14;
    static constexpr int inset = 8;

    TextBlockEditor(HUI::Binding<QString> text, std::function<void()> onCommit,
        std::function<void()> onCancel, QWidget *parent = nullptr);

    QPlainTextEdit *textView() const { return view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBoundText();

    HUI::Binding<QString> text;
    std::function<void()> onCommit;
    std::function<void()> onCancel;
    QPlainTextEdit *view;
};
