#pragma once

#include "HaldenKit/Components/Pressable.h"

namespace HUI {

class Icon;

// An icon-only button: a square (or circle) of the control size, filled and outlined by the
// button tokens of its variant and state, with the accessibility label in place of a title.
//
//     auto *copy = new HUI::IconButton(QStringLiteral("doc.on.doc"), tr("Copy"), [=] { … });
//     copy->variant(HUI::ButtonVariant::invisible).size(HUI::ButtonSize::small);
//
// An Icon made from a symbol name here is tinted with the button's foreground colour; an icon
// widget handed in keeps its own colours (an HUI::Icon colours itself).
class IconButton : public Pressable
{
    Q_OBJECT
public:
    IconButton(QWidget *icon, const QString &ariaLabel, std::function<void()> action,
        QWidget *parent = nullptr);
    IconButton(const QString &symbolName, const QString &ariaLabel, std::function<void()> action,
        QWidget *parent = nullptr);

    using QWidget::size;
    IconButton &variant(ButtonVariant variant);
    IconButton &size(ButtonSize size);
    IconButton &circular(bool isCircular = true);

    ButtonVariant buttonVariant() const { return variantCase; }
    ButtonSize buttonSize() const { return sizeCase; }
    bool isCircular() const { return circle; }
    QWidget *icon() const { return iconWidget; }
    ButtonColors colors() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void refreshStyle() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void adopt(QWidget *icon);

    QWidget *iconWidget = nullptr;
    Icon *ownIcon = nullptr;
    ButtonVariant variantCase = ButtonVariant::default_;
    ButtonSize sizeCase = ButtonSize::medium;
    bool circle = false;
};

} // namespace HUI
