/*
 * Presents the menu's filtered rows to the list view without storing any, so the menu must outlive
 * the model and call reset() after it replaces them.
 */
#include "HaldenKit/Components/AutocompleteMenuModel.h"

#include "HaldenKit/Components/AutocompleteMenu.h"

namespace HUI {

AutocompleteMenuModel::AutocompleteMenuModel(const AutocompleteMenu *menu, QObject *parent)
    : QAbstractListModel(parent), menu(menu)
{
}

void AutocompleteMenuModel::reset()
{
    beginResetModel();
    endResetModel();
}

void AutocompleteMenuModel::rowChanged(int row)
{
    // Callers may pass a highlight left over from a longer list; such rows are dropped here.
    if (row >= 0 && row < rowCount()) {
        emit dataChanged(index(row), index(row));
    }
}

int AutocompleteMenuModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(menu->filteredRows().size());
}

QVariant AutocompleteMenuModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return menu->itemAtRow(index.row()).text;
    }
    return {};
}

} // namespace HUI
