#pragma once

#include "HaldenKit/Components/RowTextCache.h"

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

private:
    const AutocompleteMenu *menu;
    // Rows a key leaves in view keep their shaped text from the frame before.
    mutable RowTextCache texts;
};

} // namespace HUI
