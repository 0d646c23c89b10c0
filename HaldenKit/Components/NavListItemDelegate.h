#pragma once

#include "HaldenKit/Components/CharacterAdvances.h"

#include <QFontMetricsF>
#include <QStyledItemDelegate>

#include <optional>

class Theme;

namespace HUI {

// Paints the rows of an item view as NavListItem rows (and group headings as NavListGroup
// headings: a rule across the top, then the title in upper case), so a long list needs no
// widget per row. Rows are one NavListItem high, headings headingHeight(): a view that shows
// headings has no uniform item sizes.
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
    // A group heading's height: the rule, the space above the title, the title and below it.
    static int headingHeight(const Theme &theme);
    // The title as a heading shows it.
    static QString headingText(const QString &title);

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

private:
    // One meter per theme: a view without uniform sizes asks for every row's size.
    mutable std::optional<RowMeter> meter;
    mutable QString meterTheme;
};

} // namespace HUI
