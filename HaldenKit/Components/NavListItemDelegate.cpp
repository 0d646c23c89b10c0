#include "HaldenKit/Components/NavListItemDelegate.h"

#include "HaldenKit/Components/NavListItem.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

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

int NavListItemDelegate::rowWidth(const QWidget *view, const QModelIndex &index)
{
    const Theme &theme = themeFor(view);
    if (index.data(HeadingRole).toBool())
        return int(std::ceil(QFontMetricsF(headingFont(theme))
                       .horizontalAdvance(index.data(Qt::DisplayRole).toString())
                + 2 * theme.spacing().small));
    NavListItemLook look;
    look.label = index.data(Qt::DisplayRole).toString();
    const QString icon = index.data(LeadingIconRole).toString();
    if (!icon.isEmpty())
        look.leadingIcon = icon;
    const QRectF row(0, 0, 10000, navListItemHeight(theme));
    const NavListItemGeometry geometry = navListItemGeometry(theme, look, row);
    const double text = QFontMetricsF(navListItemFont(theme, NavListItemState::default_))
                            .horizontalAdvance(look.label);
    return int(std::ceil(geometry.label.left() + text + (row.right() - geometry.background.right())
        + theme.spacing().small));
}

void NavListItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Theme &theme = themeFor(option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(HeadingRole).toBool()) {
        const QFont font = headingFont(theme);
        painter->setFont(font);
        painter->setPen(theme.fgColor.muted.toQColor());
        const QRectF box = QRectF(option.rect).adjusted(theme.spacing().small, 0, -theme.spacing().small,
            -theme.spacing().xsmall);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignBottom,
            QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, box.width()));
    } else {
        paintNavListItem(*painter, theme, lookFor(option, index), option.rect);
    }
    painter->restore();
}

QSize NavListItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QSize(rowWidth(option.widget, index), int(navListItemHeight(themeFor(option.widget))));
}

} // namespace HUI
