#pragma once

#include <QStyledItemDelegate>

namespace HUI {

// Paints the rows of an item view as NavListItem rows (and group headings as NavListGroup
// headings), so a long list needs no widget per row. All rows are one NavListItem high.
class NavListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Role {
        // bool: a group heading, not a row
        HeadingRole = Qt::UserRole + 100,
        // QString: the symbol before the label
        LeadingIconRole,
        // bool: drawn as the selected row
        SelectedRole,
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // The width a row needs for its whole label (and icon).
    static int rowWidth(const QWidget *view, const QModelIndex &index);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace HUI
