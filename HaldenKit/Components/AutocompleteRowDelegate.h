#pragma once

#include <QStyledItemDelegate>

namespace HUI {

class AutocompleteMenu;

// Paints a menu row from the theme: highlight, selection indicator, visuals and text.
class AutocompleteRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit AutocompleteRowDelegate(const AutocompleteMenu *menu, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // A row's label, in the painter's font and pen: the pixels of
    //   painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
    //       painter.fontMetrics().elidedText(text, mode, int(box.width())))
    // from a PreparedText, so a row a key leaves in view is not shaped again.
    static void drawLabel(
        QPainter &painter, const QRectF &box, const QString &text, Qt::TextElideMode mode);

private:
    const AutocompleteMenu *menu;
};

} // namespace HUI
