#include "HaldenKit/Components/AutocompleteItem.h"

#include "HaldenKit/Components/Graphemes.h"

namespace HUI {

QString autocompleteKey(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

bool autocompleteKeyMatches(const QString &key, const QString &query)
{
    return key.startsWith(query) && isGraphemeBoundary(key, query.size());
}

std::vector<int> autocompleteMatches(const std::vector<QString> &keys, const QString &query)
{
    const QString wanted = autocompleteKey(query);
    std::vector<int> out;
    out.reserve(wanted.isEmpty() ? keys.size() : keys.size() / 4);
    for (int i = 0; i < int(keys.size()); ++i) {
        if (wanted.isEmpty() || autocompleteKeyMatches(keys[size_t(i)], wanted)) {
            out.push_back(i);
        }
    }
    return out;
}

} // namespace HUI
