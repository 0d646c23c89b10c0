#include "HaldenKit/Components/CircleBadge.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Components/Surface.h"

#include <QPainter>

#include <cmath>

namespace HUI {

CircleBadge::CircleBadge(const QString &iconName, QWidget *parent)
    : QWidget(parent), ThemeClient(this), iconName(iconName)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyShadow(this, theme().shadow.resting.medium);
}

CircleBadge &CircleBadge::size(CircleBadgeSize size)
{
    badgeSize = size;
    updateGeometry();
    update();
    return *this;
}

CircleBadge &CircleBadge::variant(CircleBadgeVariant variant)
{
    variantCase = variant;
    update();
    return *this;
}

QRectF CircleBadge::iconBox() const
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    return QRectF(centre.x() - iconMaxWidth() / 2, centre.y() - iconMaxHeight() / 2, iconMaxWidth(),
        iconMaxHeight());
}

Color CircleBadge::backgroundColor() const
{
    const BgColorTokens &bg = theme().bgColor;
    switch (variantCase) {
    case CircleBadgeVariant::default_:
        return bg.default_;
    case CircleBadgeVariant::primary:
    case CircleBadgeVariant::accent:
        return bg.accent.emphasis;
    case CircleBadgeVariant::danger:
        return bg.danger.emphasis;
    case CircleBadgeVariant::success:
        return bg.success.emphasis;
    case CircleBadgeVariant::attention:
        return bg.attention.emphasis;
    case CircleBadgeVariant::severe:
        return bg.severe.emphasis;
    case CircleBadgeVariant::neutral:
        return bg.neutral.emphasis;
    case CircleBadgeVariant::open:
        return bg.open.emphasis;
    case CircleBadgeVariant::closed:
        return bg.closed.emphasis;
    case CircleBadgeVariant::draft:
        return bg.draft.emphasis;
    }
    return bg.default_;
}

Color CircleBadge::borderColor() const
{
    const BorderColorTokens &border = theme().borderColor;
    switch (variantCase) {
    case CircleBadgeVariant::default_:
        return border.muted;
    case CircleBadgeVariant::primary:
    case CircleBadgeVariant::accent:
        return border.accent.emphasis;
    case CircleBadgeVariant::danger:
        return border.danger.emphasis;
    case CircleBadgeVariant::success:
        return border.success.emphasis;
    case CircleBadgeVariant::attention:
        return border.attention.emphasis;
    case CircleBadgeVariant::severe:
        return border.severe.emphasis;
    case CircleBadgeVariant::neutral:
        return border.neutral.emphasis;
    case CircleBadgeVariant::open:
        return border.open.emphasis;
    case CircleBadgeVariant::closed:
        return border.closed.emphasis;
    case CircleBadgeVariant::draft:
        return border.draft.emphasis;
    }
    return border.muted;
}

Color CircleBadge::iconColor() const
{
    return variantCase == CircleBadgeVariant::default_ ? theme().fgColor.muted
                                                       : theme().fgColor.onEmphasis;
}

QSize CircleBadge::sizeHint() const
{
    const int side = int(std::ceil(badgeSize.value()));
    return {side, side};
}

void CircleBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double d = badgeSize.value();
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    Surface {backgroundColor(), borderColor(), theme().size().borderWidth.thin, 0, true}.paint(
        painter, circle);
    // Glyphs are square: fitting the box keeps the aspect ratio, limited by the shorter side.
    const QRectF box = iconBox();
    paintSymbol(painter, box, iconName, qMin(box.width(), box.height()), iconColor().toQColor());
}

void CircleBadge::themeChanged()
{
    applyShadow(this, theme().shadow.resting.medium);
}

} // namespace HUI
