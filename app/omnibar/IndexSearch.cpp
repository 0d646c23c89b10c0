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
    const int score = fuzzyScore(query.data(), query.size(), term.data(), term.size());
    return score < 0 ? std::nullopt : std::optional<int>(score);
}

int ApplicationIndexer::fuzzyScore(
    const SearchText::Key *query, size_t m, const SearchText::Key *term, size_t n)
{
    if (m == 0) {
        return 0;
    }
    if (m > n) {
        return -1;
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
    return q < m ? -1 : score;
}

void ApplicationIndexer::refreshScanTable()
{
    if (!scanTableStale) {
        return;
    }
    scanTable.clear();
    keyArena.clear();
    slotArena.clear();
    scanTable.reserve(terms.size());
    for (const TermEntry &entry : terms) {
        TermScan row;
        row.mask = SearchText::mask(entry.keys);
        row.keyOffset = quint32(keyArena.size());
        row.keyCount = quint32(entry.keys.size());
        row.slotOffset = quint32(slotArena.size());
        row.slotCount = quint32(entry.slotsOfItems.size());
        keyArena.insert(keyArena.end(), entry.keys.begin(), entry.keys.end());
        slotArena.insert(slotArena.end(), entry.slotsOfItems.begin(), entry.slotsOfItems.end());
        scanTable.push_back(row);
    }
    scanTableStale = false;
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
    refreshScanTable();
    if (bestScore.size() < identifierSlots.size()) {
        bestScore.resize(identifierSlots.size(), -1);
        bestSource.resize(identifierSlots.size());
    }
    touched.clear();

    // Matches are not stored: a first pass finds the largest usage among the matched items,
    // a second turns each match into its final score.
    double maxUsage = 1;
    const quint64 queryMask = SearchText::mask(keys);
    const SearchText::Key *arena = keyArena.data();
    for (TermScan &row : scanTable) {
        if (queryMask & ~row.mask) {
            row.score = -1;
            continue;
        }
        row.score = fuzzyScore(keys.data(), keys.size(), arena + row.keyOffset, row.keyCount);
        if (row.score >= 0) {
            for (quint32 i = 0; i < row.slotCount; ++i) {
                maxUsage = std::max(maxUsage, slotUsage[size_t(slotArena[row.slotOffset + i])]);
            }
        }
    }
    for (size_t t = 0; t < scanTable.size(); ++t) {
        const TermScan &row = scanTable[t];
        if (row.score < 0) {
            continue;
        }
        for (quint32 i = 0; i < row.slotCount; ++i) {
            const auto slot = size_t(slotArena[row.slotOffset + i]);
            const double final = row.score * (slotUsage[slot] / maxUsage + 1);
            if (bestScore[slot] < 0) {
                touched.push_back(int(slot));
                bestScore[slot] = final;
            } else {
                bestScore[slot] = std::max(bestScore[slot], final);
            }
            bestSource[slot] = {int(t), int(i)};
        }
    }

    spelling.completions(lowered, completionLimit, completionBuffer);
    for (const auto &[word, count] : completionBuffer) {
        const auto it = termIndex.constFind(*word);
        if (it == termIndex.constEnd()) {
            continue;
        }
        const TermScan &row = scanTable[size_t(it.value())];
        for (quint32 i = 0; i < row.slotCount; ++i) {
            const auto slot = size_t(slotArena[row.slotOffset + i]);
            if (bestScore[slot] >= 0) {
                bestScore[slot] += completionBoost;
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
        const auto [term, position] = bestSource[size_t(*it)];
        results.append(RankedItem {terms[size_t(term)].items[position], bestScore[size_t(*it)]});
    }
    for (const int slot : touched) {
        bestScore[size_t(slot)] = -1;
    }
    return results;
}
