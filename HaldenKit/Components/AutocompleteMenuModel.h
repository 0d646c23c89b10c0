#pragma once

#include <QAbstractListModel>

namespace HUI {

class AutocompleteMenu;

// The rows an autocomplete menu shows, read from the menu; reset as the text narrows them.
class AutocompleteMenuModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit AutocompleteMenuModel(const AutocompleteMenu *menu, QObject *parent = nullptr);

    void reset();
    void rowChanged(int row);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const AutocompleteMenu *menu;
};

} // namespace HUI
