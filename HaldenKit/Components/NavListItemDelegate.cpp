#include "HaldenKit/Components/NavListItemDelegate.h"

#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace HUI {
namespace {

QFont headingFont(const Theme &theme)
{
    const TypographyToken small = theme.typography().bodySmall();
    return uiFont(small.size, FontWeight::semibold, small.design);
}

NavListItemLook lookFor(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    NavListItemLook look;
    look.label = index.data(Qt::DisplayRole).toString();
    const QString icon = index.data(NavListItemDelegate::LeadingIconRole).toString();
    if (!icon.isEmpty())
        look.leadingIcon = icon;
    look.state = index.data(NavListItemDelegate::SelectedRole).toBool()
        ? NavListItemState::selected
        : NavListItemState::default_;
    look.hovered = option.state.testFlag(QStyle::State_MouseOver);
    // The keyboard's current row shows the ring while the list has focus.
    look.focusRing = option.state.testFlag(QStyle::State_HasFocus);
    return look;
}

} // namespace

NavListItemDelegate::RowMeter::RowMeter(const QWidget *view)
    : labelAdvances(navListItemFont(themeFor(view), NavListItemState::default_))
    , label(labelAdvances.font())
    , heading(headingFont(themeFor(view)))
{
    const Theme &theme = themeFor(view);
    headingInsets = 2 * theme.spacing().small;
    // Everything but the label's own advance is the same for every row of a kind.
    const auto insets = [&theme](bool icon) {
        NavListItemLook look;
        if (icon)
            look.leadingIcon = QStringLiteral("dot");
        const QRectF row(0, 0, 10000, navListItemHeight(theme));
        const NavListItemGeometry geometry = navListItemGeometry(theme, look, row);
        return geometry.label.left() + (row.right() - geometry.background.right())
            + theme.spacing().small;
    };
    rowInsets = insets(false);
    iconRowInsets = insets(true);
}

double NavListItemDelegate::RowMeter::estimate(const QModelIndex &index) const
{
    if (index.data(HeadingRole).toBool())
        return width(index);
    const bool icon = !index.data(LeadingIconRole).toString().isEmpty();
    return labelAdvances.width(index.data(Qt::DisplayRole).toString())
        + (icon ? iconRowInsets : rowInsets);
}

int NavListItemDelegate::RowMeter::width(const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.data(HeadingRole).toBool())
        return int(std::ceil(heading.horizontalAdvance(headingText(text)) + headingInsets));
    const bool icon = !index.data(LeadingIconRole).toString().isEmpty();
    return int(std::ceil(label.horizontalAdvance(text) + (icon ? iconRowInsets : rowInsets)));
}

int NavListItemDelegate::rowWidth(const QWidget *view, const QModelIndex &index)
{
    return RowMeter(view).width(index);
}

int NavListItemDelegate::headingHeight(const Theme &theme)
{
    const auto &spacing = theme.spacing();
    const int rule = std::max(1, int(std::ceil(theme.size().borderWidth.thin)));
    return rule
        + int(std::ceil(
            spacing.medium + QFontMetricsF(headingFont(theme)).height() + spacing.xsmall));
}

QString NavListItemDelegate::headingText(const QString &title)
{
    return QLocale().toUpper(title);
}

void NavListItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = themeFor(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(HeadingRole).toBool()) {
        // As a NavListGroup: the full-width rule on top, then the title padded 16 above, 8
        // below and 12 at the sides.
        const double rule = theme.size().borderWidth.thin;
        const QRectF row(option.rect);
        painter->fillRect(QRectF(row.left(), row.top(), row.width(), rule),
            theme.borderColor.default_.toQColor());
        const QFont font = headingFont(theme);
        painter->setFont(font);
        painter->setPen(theme.fgColor.muted.toQColor());
        const auto &spacing = theme.spacing();
        const QRectF box = row.adjusted(spacing.small,
            std::max(1.0, std::ceil(rule)) + spacing.medium, -spacing.small, -spacing.xsmall);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignTop,
            QFontMetricsF(font).elidedText(
                headingText(index.data(Qt::DisplayRole).toString()), Qt::ElideRight, box.width()));
    } else {
        paintNavListItem(*painter, theme, lookFor(option, index), option.rect);
    }
    painter->restore();
}

QSize NavListItemDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = themeFor(option.widget);
    const QString key
        = theme.name + QLatin1Char('/') + navListItemFont(theme, NavListItemState::default_).key();
    if (!meter || key != meterTheme) {
        meter.emplace(option.widget);
        meterTheme = key;
    }
    const int height
        = index.data(HeadingRole).toBool() ? headingHeight(theme) : int(navListItemHeight(theme));
    return QSize(meter->width(index), height);
}

} // namespace HUI
