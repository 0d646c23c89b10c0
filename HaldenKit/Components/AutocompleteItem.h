#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

#include <vector>

namespace HUI {

enum class AutocompleteSelectionVariant { single, multiple };

// One suggestion. Visuals are values (a symbol name or an icon), so ten thousand suggestions
// cost no widgets. Items are the same when their ids are.
struct AutocompleteItem
{
    AutocompleteItem() = default;
    AutocompleteItem(
        QString id, QString text, QString leadingSymbol = {}, QString trailingSymbol = {})
        : id(std::move(id))
        , text(std::move(text))
        , leadingSymbol(std::move(leadingSymbol))
        , trailingSymbol(std::move(trailingSymbol))
    {
    }

    QString id;
    QString text;
    QString leadingSymbol;
    QIcon leadingIcon;
    QString trailingSymbol;
    QIcon trailingIcon;
    QMap<QString, QString> metadata;

    bool operator==(const AutocompleteItem &other) const { return id == other.id; }
};

// The key an item is matched by: composed, lower-cased.
QString autocompleteKey(const QString &text);

// Whether the typed query begins the key on whole characters ("e" does not match "é", nor
// half of a flag).
bool autocompleteKeyMatches(const QString &key, const QString &query);

// The indices of the keys that query (typed text) begins, in order; all for an empty query.
std::vector<int> autocompleteMatches(const std::vector<QString> &keys, const QString &query);

} // namespace HUI
