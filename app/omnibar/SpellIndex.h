#pragma once

#include <QString>

#include <map>
#include <utility>
#include <vector>

// Word list with counts, of the symmetric-delete spelling-correction kind, as the application
// index uses it: words are added (re-adding raises the count) and listed as completions of a
// typed prefix, highest count first. Only these operations are served; the correction lookup by
// edit distance that such an index also offers is not needed by the search, so no delete
// variants are kept.
class SpellIndex
{
public:
    SpellIndex(int maxEditDistance, int prefixLength)
        : maxDistance(maxEditDistance), prefix(prefixLength)
    {
    }

    int maxEditDistance() const { return maxDistance; }
    int prefixLength() const { return prefix; }

    // Adds count to the word's count (a new word starts at 0).
    void add(const QString &word, qint64 count);
    // 0 for an absent word.
    qint64 count(const QString &word) const;
    qsizetype size() const { return qsizetype(words.size()); }

    // Words beginning with text, highest count first (equal counts in word order), at most
    // limit of them. Fills out (cleared first) so a caller can reuse its buffer.
    void completions(
        const QString &text, int limit, std::vector<std::pair<const QString *, qint64>> &out) const;

private:
    int maxDistance;
    int prefix;
    std::map<QString, qint64> words;
};
