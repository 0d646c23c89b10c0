#pragma once

#include "HaldenKit/Components/Binding.h"
#include "HaldenKit/Components/TextInputStyle.h"
#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

#include <optional>

class QPlainTextEdit;

namespace HUI {

class EditorTextSync;
class Text;

enum class TextareaResizeMode { none, both, horizontal, vertical };

// The themed multi-line box editing a caller-owned string.
//
//     auto *prompt = new HUI::Textarea(tr("Describe the change"), shortcut.prompt);
//     prompt->block().minHeight(150);
//
// The placeholder shows while the string is empty and the box has no keyboard focus; the first
// typed line starts exactly where the placeholder stood (12 from the leading edge, 16 from the
// top). Tab inserts a tab; Ctrl+Tab and Ctrl+Shift+Tab move the focus on. Inside a disabled
// ancestor the box and text are drawn at half opacity, the placeholder at full.
class Textarea
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Textarea(const QString &placeholder, Binding<QString> text, QWidget *parent = nullptr);

    Textarea &validationStatus(TextInputValidationStatus status);
    Textarea &block(bool block = true);
    // Kept for callers; the look does not depend on them.
    Textarea &contrast(bool contrast = true);
    Textarea &resize(TextareaResizeMode mode);
    Textarea &minHeight(double height);
    Textarea &maxHeight(double height);
    // Takes the keyboard focus each time the box is shown.
    Textarea &autoFocus(bool autoFocus = true);

    void setAccessibleName(const QString &name);

    double defaultMinHeight() const;
    double effectiveMinHeight() const;
    Color borderColor() const;
    bool isBlock() const { return blockWidth; }
    bool showsPlaceholder() const;
    QPlainTextEdit *editor() const { return field; }
    // Where the placeholder's text (and the first line of typed text) starts.
    QPointF textOrigin() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void themeChanged() override;

private:
    void restyle();
    void relayout();
    void refreshPlaceholder();
    void revealScrollBarFor(const QString &value);
    void applyHeightLimits();

    QPlainTextEdit *field;
    Text *placeholderView;
    EditorTextSync *sync;
    TextInputValidationStatus statusCase = TextInputValidationStatus::default_;
    bool blockWidth = false;
    bool isContrast = false;
    TextareaResizeMode resizeMode = TextareaResizeMode::both;
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool shouldAutoFocus = false;
};

} // namespace HUI
