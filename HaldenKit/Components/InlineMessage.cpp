#include "HaldenKit/Components/InlineMessage.h"

#include "HaldenKit/Components/StatusSymbol.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>

namespace HUI {

QString inlineMessageIconName(InlineMessageVariant variant, InlineMessageSize size)
{
    const bool filled = size == InlineMessageSize::small;
    if (variant == InlineMessageVariant::success) {
        return filled ? QStringLiteral("checkmark.circle.fill")
                      : QStringLiteral("checkmark.circle");
    }
    return filled ? QStringLiteral("exclamationmark.triangle.fill")
                  : QStringLiteral("exclamationmark.triangle");
}

Color inlineMessageColor(InlineMessageVariant variant, const Theme &theme)
{
    switch (variant) {
    case InlineMessageVariant::critical:
        return theme.fgColor.danger;
    case InlineMessageVariant::success:
        return theme.fgColor.success;
    case InlineMessageVariant::unavailable:
        return theme.fgColor.muted;
    case InlineMessageVariant::warning:
        return theme.fgColor.attention;
    }
    return theme.fgColor.muted;
}

double inlineMessageMinIconHeight(InlineMessageSize size, const Theme &theme)
{
    const TypographyTokens &type = theme.typography();
    return size == InlineMessageSize::small ? type.bodySmall().size * 1.6666
                                            : type.bodyMedium().size * 1.4285;
}

namespace {

TypographyToken messageFont(InlineMessageSize size, const Theme &theme)
{
    return size == InlineMessageSize::small ? theme.typography().bodySmall()
                                            : theme.typography().bodyMedium();
}

} // namespace

InlineMessage::InlineMessage(InlineMessageVariant variant, const QString &text, QWidget *parent)
    : QWidget(parent), ThemeClient(this), variantCase(variant)
{
    message = new Text(text);
    message->multiline();
    build(message);
}

InlineMessage::InlineMessage(InlineMessageVariant variant, QWidget *content, QWidget *parent)
    : QWidget(parent), ThemeClient(this), variantCase(variant)
{
    build(content);
}

void InlineMessage::build(QWidget *content)
{
    layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    symbol = new StatusSymbol([this](const Theme &theme) {
        return StatusSymbol::Look {
            iconName(), messageFont(sizeCase, theme).size, inlineMessageColor(variantCase, theme)};
    });
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(content, 1, Qt::AlignTop);
    restyle();
}

InlineMessage &InlineMessage::size(InlineMessageSize size)
{
    sizeCase = size;
    restyle();
    return *this;
}

void InlineMessage::setVariant(InlineMessageVariant variant)
{
    variantCase = variant;
    restyle();
}

double InlineMessage::columnGap() const
{
    return theme().spacing().small;
}

void InlineMessage::restyle()
{
    layout->setSpacing(int(columnGap()));
    symbol->setMinimumColumnHeight(minIconHeight());
    if (message) {
        message->font(messageFont(sizeCase, theme()).font())
            .foregroundColor(inlineMessageColor(variantCase, theme()));
    }
    symbol->update();
    updateGeometry();
}

} // namespace HUI
