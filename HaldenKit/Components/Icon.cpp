#include "HaldenKit/Components/Icon.h"

#include "HaldenKit/Components/IconGlyphs.h"
#include "HaldenKit/Components/PreparedText.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QPainter>

#include <cmath>

namespace HUI {

double iconPoints(IconSize size)
{
    switch (size) {
    case IconSize::small:
        return BaseSize::s16;
    case IconSize::medium:
        return BaseSize::s24;
    case IconSize::large:
        return BaseSize::s32;
    case IconSize::xlarge:
        return BaseSize::s64;
    }
    return BaseSize::s16;
}

void paintSymbol(QPainter &painter, const QRectF &box, const QString &symbolName, double pixelSize,
    const QColor &color, bool alignTop)
{
    const QString glyph = IconGlyphs::glyph(symbolName);
    if (glyph.isEmpty() || pixelSize <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = IconGlyphs::font(pixelSize);
    painter.setFont(font);
    painter.setPen(color);
    const int flags = (alignTop ? Qt::AlignTop : Qt::AlignVCenter) | Qt::AlignHCenter;
    // Rows and buttons draw their symbols again at every repaint (a window being resized
    // repaints all of them): one on whole pixels is drawn from its kept shaping.
    if (const QRect whole = box.toRect(); QRectF(whole) == box) {
        PreparedText::get(glyph, font, whole.width(), flags)->draw(painter, whole);
    } else {
        painter.drawText(box, flags, glyph);
    }
    painter.restore();
}

Color Icon::resolve(ColorToken token, const Theme &theme)
{
    const FgColorTokens &fg = theme.fgColor;
    switch (token) {
    case ColorToken::default_:
        return fg.default_;
    case ColorToken::muted:
        return fg.muted;
    case ColorToken::onEmphasis:
        return fg.onEmphasis;
    case ColorToken::accent:
        return fg.accent;
    case ColorToken::success:
        return fg.success;
    case ColorToken::attention:
        return fg.attention;
    case ColorToken::severe:
        return fg.severe;
    case ColorToken::danger:
        return fg.danger;
    }
    return fg.default_;
}

Icon::Icon(const QString &symbolName, QWidget *parent)
    : QWidget(parent), ThemeClient(this), symbol(symbolName)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Icon *Icon::success(const QString &symbolName, QWidget *parent)
{
    auto *icon = new Icon(symbolName, parent);
    icon->color(ColorToken::success);
    return icon;
}

Icon *Icon::danger(const QString &symbolName, QWidget *parent)
{
    auto *icon = new Icon(symbolName, parent);
    icon->color(ColorToken::danger);
    return icon;
}

Icon *Icon::attention(const QString &symbolName, QWidget *parent)
{
    auto *icon = new Icon(symbolName, parent);
    icon->color(ColorToken::attention);
    return icon;
}

Icon *Icon::accent(const QString &symbolName, QWidget *parent)
{
    auto *icon = new Icon(symbolName, parent);
    icon->color(ColorToken::accent);
    return icon;
}

Icon *Icon::muted(const QString &symbolName, QWidget *parent)
{
    auto *icon = new Icon(symbolName, parent);
    icon->color(ColorToken::muted);
    return icon;
}

Icon &Icon::size(IconSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

Icon &Icon::pixelSize(double side)
{
    explicitSide = side;
    updateGeometry();
    update();
    return *this;
}

void Icon::setInheritedColor(std::optional<Color> color)
{
    inheritedColor = color;
    update();
}

Icon &Icon::alignment(IconAlignment alignment)
{
    verticalAlignment = alignment;
    update();
    return *this;
}

Icon &Icon::foregroundColor(const Color &color)
{
    explicitColor = color;
    update();
    return *this;
}

Icon &Icon::color(ColorToken token)
{
    colorToken = token;
    update();
    return *this;
}

Icon &Icon::accessibilityLabel(const QString &label)
{
    ariaLabel = label;
    setAccessibleName(label);
    return *this;
}

void Icon::setSymbolName(const QString &name)
{
    symbol = name;
    update();
}

Color Icon::resolvedColor() const
{
    if (explicitColor) {
        return *explicitColor;
    }
    if (colorToken) {
        return resolve(*colorToken, theme());
    }
    return inheritedColor.value_or(theme().fgColor.default_);
}

bool Icon::hasGlyph() const
{
    return IconGlyphs::codePoint(symbol).has_value();
}

QSize Icon::sizeHint() const
{
    const int side = int(std::ceil(iconFrameSize()));
    return {side, side};
}

void Icon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double side = iconFrameSize();
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const bool top
        = verticalAlignment == IconAlignment::top || verticalAlignment == IconAlignment::textTop;
    paintSymbol(painter, box, symbol, side, resolvedColor(), top);
}

} // namespace HUI
