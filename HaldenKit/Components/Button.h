#pragma once

#include "HaldenKit/Components/Pressable.h"

#include <optional>

namespace HUI {

class KeybindingHint;

// The push button: a label with optional leading and trailing symbol icons and a key-binding
// hint, coloured by variant and state, sized by the control tables. The action runs when a
// press ends, also when the pointer was dragged off first; a disabled button never runs it.
//
//     auto *save = new HUI::Button(tr("Save"), [=] { store(); });
//     save->variant(HUI::ButtonVariant::primary).keybindingHint(QStringLiteral("mod+enter"));
//
// The label is never cut: the button is as wide as its content plus the padding, or, with
// block(), as wide as its layout offers.
class Button : public Pressable
{
    Q_OBJECT
public:
    Button(const QString &label, std::function<void()> action, QWidget *parent = nullptr);

    using QWidget::size;
    Button &variant(ButtonVariant variant);
    Button &size(ButtonSize size);
    Button &block(bool block = true);
    Button &alignContent(ButtonAlignContent align);
    Button &leadingVisual(const QString &symbolName);
    Button &trailingVisual(const QString &symbolName);
    Button &keybindingHint(const QString &keys);
    void setLabel(const QString &label);

    QString label() const { return labelText; }
    ButtonVariant buttonVariant() const { return variantCase; }
    ButtonSize buttonSize() const { return sizeCase; }
    bool isBlock() const { return blockWidth; }
    ButtonColors colors() const;
    ButtonMetrics metrics() const;
    QFont textFont() const;
    // The hint child, or nullptr without keys.
    KeybindingHint *hint() const { return hintWidget; }

    // Where the parts sit in the current geometry (for tests and hosts).
    QRectF labelRect() const;
    QRectF leadingIconRect() const;
    QRectF trailingIconRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void refreshStyle() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout
    {
        QRectF leading, label, trailing, hint;
    };
    Layout layoutParts() const;
    double contentWidth() const;
    void relayout();

    QString labelText;
    ButtonVariant variantCase = ButtonVariant::default_;
    ButtonSize sizeCase = ButtonSize::medium;
    bool blockWidth = false;
    ButtonAlignContent align = ButtonAlignContent::center;
    std::optional<QString> leadingIcon;
    std::optional<QString> trailingIcon;
    KeybindingHint *hintWidget = nullptr;
};

} // namespace HUI
