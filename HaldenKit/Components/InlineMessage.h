#pragma once

#include "HaldenKit/Theme/ThemeClient.h"

#include <QWidget>

class QHBoxLayout;

namespace HUI {

class Text;
class StatusSymbol;

enum class InlineMessageVariant { critical, success, unavailable, warning };
enum class InlineMessageSize { small, medium };

// Filled symbols at small, outlined at medium.
QString inlineMessageIconName(InlineMessageVariant variant, InlineMessageSize size);
Color inlineMessageColor(InlineMessageVariant variant, const Theme &theme);
// The type size's point size × 1.6666 (small) or × 1.4285 (medium): a hair under 20.
double inlineMessageMinIconHeight(InlineMessageSize size, const Theme &theme);

// A status symbol and a short message, both in the variant's colour, with no box. A message
// given as a string takes the size's font and the variant's colour; the symbol stays at the top
// of a message that wraps.
class InlineMessage
    : public QWidget
    , public ThemeClient
{
    Q_OBJECT
public:
    InlineMessage(InlineMessageVariant variant, const QString &message, QWidget *parent = nullptr);
    // Takes ownership of content.
    InlineMessage(InlineMessageVariant variant, QWidget *content, QWidget *parent = nullptr);

    using QWidget::size;
    InlineMessage &size(InlineMessageSize size);
    void setVariant(InlineMessageVariant variant);

    InlineMessageVariant variant() const { return variantCase; }
    InlineMessageSize messageSize() const { return sizeCase; }
    QString iconName() const { return inlineMessageIconName(variantCase, sizeCase); }
    double minIconHeight() const { return inlineMessageMinIconHeight(sizeCase, theme()); }
    double columnGap() const;
    Text *messageText() const { return message; }

protected:
    void themeChanged() override { restyle(); }

private:
    void build(QWidget *content);
    void restyle();

    InlineMessageVariant variantCase;
    InlineMessageSize sizeCase = InlineMessageSize::medium;
    Text *message = nullptr;
    StatusSymbol *symbol = nullptr;
    QHBoxLayout *layout = nullptr;
};

} // namespace HUI
