/*
 * Draws a tinted box with a status symbol beside a message or a caller's widget. flashStyle() maps
 * the variant to symbol and colours, and both the symbol's callback and paintEvent() ask it anew,
 * so no colours are stored here. The setters and a theme change go through restyle(), which brings
 * margins, size policy and text up to date and asks for a new layout and repaint.
 */
#include "HaldenKit/Components/Flash.h"

#include "HaldenKit/Components/StatusSymbol.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace HUI {

StatusStyle flashStyle(FlashVariant variant, const Theme &theme)
{
    const FgColorTokens &fg = theme.fgColor;
    const BgColorTokens &bg = theme.bgColor;
    const BorderColorTokens &border = theme.borderColor;
    switch (variant) {
    case FlashVariant::default_:
        // Leaves the switch for the accent style at the end, which also covers a value outside the
        // enumerators.
        break;
    case FlashVariant::warning:
        return {QStringLiteral("exclamationmark.triangle.fill"), fg.attention, bg.attention.muted,
            border.attention.muted};
    case FlashVariant::success:
        return {QStringLiteral("checkmark.circle.fill"), fg.success, bg.success.muted,
            border.success.muted};
    case FlashVariant::danger:
        return {
            QStringLiteral("xmark.circle.fill"), fg.danger, bg.danger.muted, border.danger.muted};
    }
    return {QStringLiteral("info.circle.fill"), fg.accent, bg.accent.muted, border.accent.muted};
}

Flash::Flash(const QString &text, QWidget *parent) : QWidget(parent), ThemeClient(this)
{
    // Must be set before build(), whose restyle() styles the text only when message is set. The
    // other constructor leaves it null, which is how a caller's widget keeps its own look.
    message = new Text(text);
    build(message);
}

Flash::Flash(QWidget *content, QWidget *parent) : QWidget(parent), ThemeClient(this)
{
    build(content);
}

void Flash::build(QWidget *content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    layout = new QHBoxLayout(this);
    // Reads variantCase when called instead of capturing its value, so the symbol can follow later
    // variant() calls.
    auto *symbol = new StatusSymbol([this](const Theme &theme) {
        return StatusSymbol::Look {flashStyle(variantCase, theme).symbol,
            theme.typography().bodyMedium().size, flashStyle(variantCase, theme).icon};
    });
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    layout->addWidget(content, 1);
    restyle();
}

Flash &Flash::variant(FlashVariant variant)
{
    variantCase = variant;
    restyle();
    return *this;
}

Flash &Flash::full(bool value)
{
    fullWidth = value;
    restyle();
    return *this;
}

Color Flash::textColor() const
{
    return readableTextOnTint(theme(), flashStyle(variantCase, theme()).background);
}

void Flash::restyle()
{
    const double padding = theme().spacing().medium;
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(int(theme().spacing().xsmall));
    // Maximum makes the size hint the upper bound, so a parent layout can squeeze the box but not
    // stretch it; Expanding takes the spare width.
    setSizePolicy(
        fullWidth ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
    if (message) {
        message->font(theme().typography().bodyMedium().font()).foregroundColor(textColor());
        // A hugging flash is one line (cut with an ellipsis when squeezed); a full-width one
        // wraps long messages.
        message->lineLimit(fullWidth ? std::optional<int>(0) : std::optional<int>(1));
        message->setSizePolicy(
            fullWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Both are needed: the first tells the parent layout that hint or policy may have changed, the
    // second repaints the box, whose colours can change while its size does not.
    updateGeometry();
    update();
}

void Flash::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const StatusStyle style = flashStyle(variantCase, theme());
    Surface {style.background, style.border, theme().size().borderWidth.thin,
        theme().size().borderRadius.medium}
        .paint(painter, QRectF(rect()));
}

void Flash::themeChanged()
{
    restyle();
}

} // namespace HUI
