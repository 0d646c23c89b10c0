/*
 * Filters list items by a typed query and cuts labels to a number of graphemes, using free
 * functions that keep no state. Both filters return indices instead of items, in the order in
 * which they looked at them, so the results stay meaningful only while the source vector is
 * unchanged. One filter trims the query and works on the items; the other expects needle and texts
 * already folded and can start from an earlier result.
 */
#include "HaldenKit/Components/FilteredActionListItem.h"

#include "HaldenKit/Components/Graphemes.h"

#include <algorithm>
#include <iterator>

namespace HUI {

namespace {

bool isTrimmed(QChar c)
{
    // A tab is a control character in Unicode, so the category test alone would miss it; a
    // no-break space is in the category and goes too.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

QString FilteredActionListItem::displayText() const
{
    if (!maxDisplayLength || *maxDisplayLength < 0) {
        return text;
    }
    const QString head = leadingGraphemes(text, *maxDisplayLength);
    // Equal sizes mean nothing was cut: with a limit of 3, "abc" stays bare and "abcd" becomes
    // "abc…".
    if (head.size() == text.size()) {
        return text;
    }
    return head + QChar(0x2026);
}

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start))) {
        ++start;
    }
    while (end > start && isTrimmed(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

QString leadingGraphemes(const QString &text, int limit)
{
    qsizetype position = 0;
    for (int count = 0; count < limit && position < text.size(); ++count) {
        position = nextGraphemeBoundary(text, position);
    }
    return text.left(position);
}

std::vector<int> filterActionListItems(const std::vector<FilteredActionListItem> &items,
    const QString &query, const FilteredActionListFilter &customFilter)
{
    std::vector<int> passing;
    const QString trimmed = trimSpacesAndTabs(query);
    passing.reserve(items.size());
    if (trimmed.isEmpty()) {
        for (int i = 0; i < int(items.size()); ++i) {
            passing.push_back(i);
        }
        return passing;
    }
    if (customFilter) {
        for (int i = 0; i < int(items.size()); ++i) {
            if (customFilter(items[size_t(i)], trimmed)) {
                passing.push_back(i);
            }
        }
        return passing;
    }
    // Case-insensitive search without lower-casing every label on every keystroke.
    for (int i = 0; i < int(items.size()); ++i) {
        if (items[size_t(i)].filterableText().contains(trimmed, Qt::CaseInsensitive)) {
            passing.push_back(i);
        }
    }
    return passing;
}

std::vector<int> filterFoldedTexts(
    const std::vector<QString> &foldedTexts, const QString &needle, const std::vector<int> *among)
{
    std::vector<int> passing;
    const auto holds
        = [&](int i) { return foldedTexts[size_t(i)].contains(needle, Qt::CaseSensitive); };
    // Starting from earlier matches is right only when needle contains the one they were found
    // for: a text without "ab" cannot hold "abc", but one without "abc" may hold "ab".
    if (among) {
        passing.reserve(among->size());
        std::copy_if(among->begin(), among->end(), std::back_inserter(passing), holds);
        return passing;
    }
    passing.reserve(foldedTexts.size());
    for (int i = 0; i < int(foldedTexts.size()); ++i) {
        if (holds(i)) {
            passing.push_back(i);
        }
    }
    return passing;
}

} // namespace HUI
