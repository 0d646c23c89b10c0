#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

namespace HUI {

enum class LabelVariant {
    default_,
    primary,
    secondary,
    accent,
    success,
    attention,
    severe,
    danger
};
enum class LabelSize { small, large };
// Pressed wins over hovered.
enum class LabelState { rest, hovered, pressed };

// A short text in a capsule with a thin outline, 20 (small) or 24 (large) points high. It has
// no action; hover and press only choose its colours.
//
// The coloured variants take the matching semantic roles (accent, success, attention, severe,
// danger): text fgColor.<role>, fill bgColor.<role>.muted, outline borderColor.<role>.muted,
// the same in every state; the label colour families of the component tokens are clear in
// every palette and would make the label invisible.
class Label
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    explicit Label(const QString &text = {}, QWidget *parent = nullptr);

    using QWidget::size;
    Label &variant(LabelVariant variant);
    Label &size(LabelSize size);
    void setText(const QString &text);

    QString text() const { return labelText; }
    LabelVariant labelVariant() const { return variantCase; }
    LabelSize labelSize() const { return sizeCase; }
    LabelState state() const;

    struct Colors
    {
        Color foreground;
        Color background;
        Color border;
    };
    static Colors colorsFor(const Theme &theme, LabelVariant variant, LabelState state);
    Colors colors() const { return colorsFor(theme(), variantCase, state()); }
    QFont textFont() const;
    double labelHeight() const;
    double horizontalPadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void themeChanged() override { updateGeometry(); }

private:
    QString labelText;
    LabelVariant variantCase = LabelVariant::default_;
    LabelSize sizeCase = LabelSize::small;
    bool hovered = false;
    bool pressed = false;
};

} // namespace HUI
