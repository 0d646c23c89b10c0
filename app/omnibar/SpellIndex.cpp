#include "app/omnibar/SpellIndex.h"

#include <algorithm>

void SpellIndex::add(const QString &word, qint64 amount)
{
    words[word] += amount;
}

qint64 SpellIndex::count(const QString &word) const
{
    const auto it = words.find(word);
    return it == words.end() ? 0 : it->second;
}

void SpellIndex::completions(
    const QString &text, int limit, std::vector<std::pair<const QString *, qint64>> &out) const
{
    out.clear();
    if (limit <= 0) {
        return;
    }
    // Keeps the best `limit` in order; the range is walked in word order, so an equal count
    // never displaces an earlier word.
    auto better = [](const std::pair<const QString *, qint64> &a,
                      const std::pair<const QString *, qint64> &b) { return a.second > b.second; };
    for (auto it = words.lower_bound(text); it != words.end() && it->first.startsWith(text); ++it) {
        if (int(out.size()) == limit && it->second <= out.back().second) {
            continue;
        }
        const std::pair<const QString *, qint64> candidate {&it->first, it->second};
        out.insert(std::upper_bound(out.begin(), out.end(), candidate, better), candidate);
        if (int(out.size()) > limit) {
            out.pop_back();
        }
    }
}
