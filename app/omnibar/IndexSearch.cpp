// The ranked search of the application index.
#include "app/omnibar/ApplicationIndexer.h"

#include <algorithm>

namespace {
constexpr int maxResults = 10;
constexpr int completionLimit = 10;
constexpr double completionBoost = 50;
} // namespace

std::optional<int> ApplicationIndexer::fuzzyScore(const QString &query, const QString &term)
{
    return fuzzyScore(SearchText::keys(SearchText::normalize(query), false),
        SearchText::keys(SearchText::normalize(term), true));
}

std::optional<int> ApplicationIndexer::fuzzyScore(
    const SearchText::Keys &query, const SearchText::Keys &term)
{
    const size_t m = query.size();
    const size_t n = term.size();
    if (m == 0) {
        return 0;
    }
    if (m > n) {
        return std::nullopt;
    }
    int score = 0;
    size_t q = 0;
    int run = 0;
    std::ptrdiff_t last = -1;
    if (term[0] == query[0]) {
        score = 130;
        q = 1;
        run = 1;
        last = 0;
    }
    for (size_t j = 1; j < n && q < m; ++j) {
        if (term[j] != query[q]) {
            continue;
        }
        score += 10;
        if (term[j - 1] == SearchText::spaceKey) {
            score += 50;
        }
        if (std::ptrdiff_t(j) == last + 1) {
            ++run;
            score += 20 * run;
        } else {
            run = 0;
        }
        last = std::ptrdiff_t(j);
        ++q;
    }
    if (q < m) {
        return std::nullopt;
    }
    return score;
}

void ApplicationIndexer::refreshSlotUsage()
{
    if (slotUsageGeneration == metadataGeneration && slotUsage.size() == identifierSlots.size()) {
        return;
    }
    slotUsage.resize(identifierSlots.size());
    for (size_t i = 0; i < identifierSlots.size(); ++i) {
        slotUsage[i] = double(usageCount(identifierSlots[i].identifier));
    }
    slotUsageGeneration = metadataGeneration;
}

QList<IndexedItem> ApplicationIndexer::search(const QString &query)
{
    QList<IndexedItem> items;
    const QList<RankedItem> ranked = rankedSearch(query);
    items.reserve(ranked.size());
    for (const RankedItem &entry : ranked) {
        items.append(entry.item);
    }
    return items;
}

QList<ApplicationIndexer::RankedItem> ApplicationIndexer::rankedSearch(const QString &query)
{
    if (query.isEmpty()) {
        return {};
    }
    const QString lowered = SearchText::normalize(query);
    const SearchText::Keys keys = SearchText::keys(lowered, false);
    refreshSlotUsage();
    if (bestScore.size() < identifierSlots.size()) {
        bestScore.resize(identifierSlots.size(), -1);
        bestItem.resize(identifierSlots.size(), nullptr);
    }
    touched.clear();

    // Matches are not stored: a first pass finds the largest usage among the matched items,
    // a second turns each match into its final score.
    double maxUsage = 1;
    for (TermEntry &entry : terms) {
        const auto score = fuzzyScore(keys, entry.keys);
        entry.score = score ? *score : -1;
        if (score) {
            for (const int slot : entry.slotsOfItems) {
                maxUsage = std::max(maxUsage, slotUsage[size_t(slot)]);
            }
        }
    }
    for (const TermEntry &entry : terms) {
        if (entry.score < 0) {
            continue;
        }
        for (size_t i = 0; i < entry.slotsOfItems.size(); ++i) {
            const auto slot = size_t(entry.slotsOfItems[i]);
            const double final = entry.score * (slotUsage[slot] / maxUsage + 1);
            if (bestScore[slot] < 0) {
                touched.push_back(int(slot));
                bestScore[slot] = final;
            } else {
                bestScore[slot] = std::max(bestScore[slot], final);
            }
            bestItem[slot] = &entry.items[qsizetype(i)];
        }
    }

    spelling.completions(lowered, completionLimit, completionBuffer);
    for (const auto &[word, count] : completionBuffer) {
        const auto it = termIndex.constFind(*word);
        if (it == termIndex.constEnd()) {
            continue;
        }
        for (const int slot : terms[size_t(it.value())].slotsOfItems) {
            if (bestScore[size_t(slot)] >= 0) {
                bestScore[size_t(slot)] += completionBoost;
            }
        }
    }

    const auto rankedEnd = touched.begin() + std::min<std::ptrdiff_t>(maxResults, touched.size());
    std::partial_sort(touched.begin(), rankedEnd, touched.end(), [this](int a, int b) {
        const auto sa = size_t(a);
        const auto sb = size_t(b);
        if (bestScore[sa] != bestScore[sb]) {
            return bestScore[sa] > bestScore[sb];
        }
        if (slotUsage[sa] != slotUsage[sb]) {
            return slotUsage[sa] > slotUsage[sb];
        }
        return identifierSlots[sa].sortName < identifierSlots[sb].sortName;
    });
    QList<RankedItem> results;
    results.reserve(rankedEnd - touched.begin());
    for (auto it = touched.begin(); it != rankedEnd; ++it) {
        results.append(RankedItem {*bestItem[size_t(*it)], bestScore[size_t(*it)]});
    }
    for (const int slot : touched) {
        bestScore[size_t(slot)] = -1;
    }
    return results;
}
