#pragma once

#include "HaldenKit/Components/CharacterAdvances.h"

#include <QFontMetricsF>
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

    // rowWidth for many rows of one view at one text advance each: a list of thousands is
    // measured without laying out a row for each.
    class RowMeter
    {
    public:
        explicit RowMeter(const QWidget *view);
        int width(const QModelIndex &index) const;
        // width() from cached per-character advances, without shaping: off only by kerning,
        // ligatures and joined scripts, so it ranks rows but does not replace width().
        double estimate(const QModelIndex &index) const;

    private:
        CharacterAdvances labelAdvances;
        QFontMetricsF label;
        QFontMetricsF heading;
        double headingInsets;
        double rowInsets;
        double iconRowInsets;
    };

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace HUI
