#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/TextInputStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <utility>

class QLineEdit;

namespace HUI {

class EditorTextSync;

// The themed single-line field editing a caller-owned string.
//
//     auto *title = new HUI::TextInput(tr("Title"), note.title);
//     title->size(HUI::TextInputSize::large).validationStatus(status);
//
// A frameless QLineEdit (the focus proxy) sits in the painted box; every committed edit is
// written to the binding at once. Keyboard focus changes nothing of the look. Inside a disabled
// ancestor the box, text and visuals are drawn at half opacity and the field takes no input.
class TextInput
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit TextInput(
        const QString &placeholder, Binding<QString> text, QWidget *parent = nullptr);

    using QWidget::size;
    TextInput &size(TextInputSize size);
    TextInput &validationStatus(TextInputValidationStatus status);
    TextInput &block(bool block = true);
    // Any small widget before or after the text; it takes the input's font and fgColor.muted.
    TextInput &leadingVisual(QWidget *visual);
    TextInput &trailingVisual(QWidget *visual);
    // A symbol icon as the visual.
    TextInput &leadingVisual(const QString &symbolName);
    TextInput &trailingVisual(const QString &symbolName);

    // Names the inner editor too, which is what assistive technology reads.
    void setAccessibleName(const QString &name);

    TextInputSize inputSize() const { return sizeCase; }
    TextInputValidationStatus status() const { return statusCase; }
    bool isBlock() const { return blockWidth; }
    TextInputMetrics metrics() const;
    Color borderColor() const;
    QLineEdit *editor() const { return field; }
    QWidget *leading() const { return leadingWidget; }
    QWidget *trailing() const { return trailingWidget; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void themeChanged() override;

private:
    void restyle();
    void relayout();
    void setVisual(QWidget *&slot, QWidget *visual);

    QLineEdit *field;
    EditorTextSync *sync;
    TextInputSize sizeCase = TextInputSize::medium;
    TextInputValidationStatus statusCase = TextInputValidationStatus::default_;
    bool blockWidth = false;
    QWidget *leadingWidget = nullptr;
    QWidget *trailingWidget = nullptr;
};

// Gives a visual the input's font and muted colour (Icon, Text or any widget).
void styleInputVisual(QWidget *visual, const Theme &theme, const QFont &font, bool isEnabled);
// Puts visual in slot (deleting the one there), as owner's child the mouse passes through.
void adoptInputVisual(QWidget *owner, QWidget *&slot, QWidget *visual);

// Places an input's visuals inside its side paddings, vertically centred and mirrored under
// right-to-left; returns the span left between them (from x, to x) for the editor.
std::pair<int, int> placeInputVisuals(
    QWidget *owner, QWidget *leading, QWidget *trailing, double padding, double gap);

// Gives a visual a font and colour (Icon, Text or any widget).
void styleVisual(QWidget *visual, const Color &colour, const QFont &font);

} // namespace HUI
