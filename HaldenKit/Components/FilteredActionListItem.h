#pragma once

#include "HaldenKit/Components/ActionListRow.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace HUI {

// One row of a filtered list, as a value: 10 000 of them cost no widgets. Equal when the ids
// are equal, whatever the other fields hold.
struct FilteredActionListItem
{
    QString id;
    QString text;
    std::optional<QString> searchText;
    // In user-perceived characters; a negative limit shows the whole text.
    std::optional<int> maxDisplayLength;
    std::optional<QString> description;
    ActionListDescriptionVariant descriptionVariant = ActionListDescriptionVariant::inline_;
    std::optional<ActionListVisual> leadingVisual;
    std::optional<ActionListVisual> trailingVisual;
    ActionListItemVariant variant = ActionListItemVariant::default_;
    bool disabled = false;
    std::optional<bool> selected;
    std::optional<QString> groupId;
    std::function<void()> onAction;

    // What the built-in filter searches.
    const QString &filterableText() const { return searchText ? *searchText : text; }
    // The label, cut after maxDisplayLength characters with a single "…".
    QString displayText() const;

    bool operator==(const FilteredActionListItem &other) const { return id == other.id; }
};

// Items one owner hands a list without copying them; neither side changes them in place.
using FilteredActionListItems = std::shared_ptr<const std::vector<FilteredActionListItem>>;

// A named section; items join it by naming its groupId. Several groups may share a groupId.
struct FilteredActionListGroup
{
    enum class GroupVariant { filled, muted };

    QString id;
    QString groupId;
    std::optional<QString> title;
    GroupVariant variant = GroupVariant::muted;
};

using FilteredActionListFilter
    = std::function<bool(const FilteredActionListItem &item, const QString &query)>;

// Removes the Unicode space separators and tabs at both ends; line breaks stay.
QString trimSpacesAndTabs(const QString &text);

// The first limit user-perceived characters of text.
QString leadingGraphemes(const QString &text, int limit);

// The indices into items that pass query, in the items' order (no ranking). An empty (trimmed)
// query passes everything; a custom filter gets the trimmed query in its typed case and
// replaces the built-in case-insensitive substring match.
std::vector<int> filterActionListItems(const std::vector<FilteredActionListItem> &items,
    const QString &query, const FilteredActionListFilter &customFilter = {});

// The built-in match over texts case-folded once (QString::toCaseFolded) for a folded, trimmed,
// non-empty needle: the indices of the texts holding it, among the given ones (all when none).
std::vector<int> filterFoldedTexts(const std::vector<QString> &foldedTexts, const QString &needle,
    const std::vector<int> *among = nullptr);

} // namespace HUI
