#include "IndexerHarness.h"

#include <gtest/gtest.h>

namespace {
const QStringList everydayApps = {
    QStringLiteral("Safari"),
    QStringLiteral("Visual Studio Code"),
    QStringLiteral("Google Chrome"),
    QStringLiteral("App Store"),
    QStringLiteral("Slack"),
    QStringLiteral("Calendar"),
};

std::optional<int> score(const char *query, const char *term)
{
    return ApplicationIndexer::fuzzyScore(QString::fromUtf8(query), QString::fromUtf8(term));
}
} // namespace

// 130 for a matching first character, 10 per further match, 50 more after a space, 20 × the run
// length for adjacent matches; a query not matched in order scores nothing.
TEST(FuzzyScoreTest, RewardsTheFirstCharacterWordStartsAndRuns)
{
    struct Row
    {
        const char *query;
        const char *term;
        std::optional<int> expected;
    };
    const Row rows[] = {
        {"sa", "safari", 180},
        // The s of "visual" is taken greedily, not the one that starts "studio".
        {"vs", "visual studio code", 140},
        {"gc", "google chrome", 190},
        {"ac", "safari", std::nullopt},
        {"a", "app store", 130},
        {"a", "safari", 10},
        {"google c", "google chrome", 950},
        // The term's first character is only ever matched by the query's first character.
        {"pa", "app", std::nullopt},
        {"", "anything", 0},
        {"safaris", "safari", std::nullopt},
        // Case is folded on both sides, without the locale's rules.
        {"SA", "Safari", 180},
        {"İ", "i̇stanbul", 130},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(score(row.query, row.term), row.expected) << row.query << " / " << row.term;
    }
}

TEST(FuzzyScoreTest, ComparesUserPerceivedCharactersUnderCanonicalEquivalence)
{
    const QString composed = QStringLiteral("caf\u00E9"); // é as one code point
    const QString decomposed = QStringLiteral("cafe\u0301"); // e + combining acute
    EXPECT_EQ(ApplicationIndexer::fuzzyScore(composed, decomposed), 130 + 50 + 70 + 90);
    EXPECT_EQ(ApplicationIndexer::fuzzyScore(decomposed, composed), 130 + 50 + 70 + 90);
    // "e" is not "é": the accent belongs to the character.
    EXPECT_EQ(ApplicationIndexer::fuzzyScore(QStringLiteral("cafe"), decomposed), std::nullopt);
    // An emoji sequence is one character.
    EXPECT_EQ(
        ApplicationIndexer::fuzzyScore(QStringLiteral("👍🏽x"), QStringLiteral("👍🏽xy")),
        130 + 50);
}

TEST(IndexSearchTest, RanksTheWayUsersExpect)
{
    IndexerHarness harness;
    ApplicationIndexer &index = harness.withApps(everydayApps);
    auto first = [&](const char *query) {
        const auto results = index.search(QString::fromUtf8(query));
        return results.isEmpty() ? QString() : results.first().displayName();
    };
    EXPECT_EQ(first("sa"), QStringLiteral("Safari"));
    EXPECT_EQ(first("vs"), QStringLiteral("Visual Studio Code"));
    EXPECT_EQ(first("gc"), QStringLiteral("Google Chrome"));
    EXPECT_FALSE(IndexerHarness::names(index.search(QStringLiteral("ac")))
                     .contains(QStringLiteral("Safari")));

    const QStringList forA = IndexerHarness::names(index.search(QStringLiteral("a")));
    ASSERT_TRUE(forA.contains(QStringLiteral("Safari")));
    EXPECT_LT(forA.indexOf(QStringLiteral("App Store")), forA.indexOf(QStringLiteral("Safari")));

    EXPECT_TRUE(index.search(QString()).isEmpty());
    EXPECT_TRUE(index.search(QStringLiteral("a much longer query than any name")).isEmpty());
}

TEST(IndexSearchTest, FinalScoreIsTwiceTheFuzzyScoreWithoutUsage)
{
    IndexerHarness harness;
    ApplicationIndexer &index = harness.withApps(everydayApps);
    // 950 × (1 ÷ 1 + 1) = 1900, then the completion boost: the query begins the word
    // "google chrome" of the spelling index.
    const auto ranked = index.rankedSearch(QStringLiteral("google c"));
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_EQ(ranked.first().item.displayName(), QStringLiteral("Google Chrome"));
    EXPECT_DOUBLE_EQ(ranked.first().score, 1900 + 50);
    // Without the boost (no word begins with "gc"), the final score is twice the fuzzy score.
    const auto byInitials = index.rankedSearch(QStringLiteral("gc"));
    ASSERT_EQ(byInitials.size(), 1);
    EXPECT_DOUBLE_EQ(byInitials.first().score, 2 * 190);
}

TEST(IndexSearchTest, UsageWeighsTheScoreAgainstTheMostUsedMatch)
{
    IndexerHarness harness;
    ApplicationIndexer &index = harness.withApps(everydayApps);
    index.recordUsage(QStringLiteral("safari.desktop"));
    index.recordUsage(QStringLiteral("safari.desktop"));
    EXPECT_EQ(index.usageCount(QStringLiteral("safari.desktop")), 3);
    EXPECT_EQ(index.usageCount(QStringLiteral("slack.desktop")), 1);

    // Both score 130 for "s" and both complete "s" in the spelling index (+50).
    const auto ranked = index.rankedSearch(QStringLiteral("s"));
    ASSERT_GE(ranked.size(), 2);
    EXPECT_EQ(ranked[0].item.displayName(), QStringLiteral("Safari"));
    EXPECT_DOUBLE_EQ(ranked[0].score, 130.0 * (3.0 / 3.0 + 1) + 50);
    EXPECT_EQ(ranked[1].item.displayName(), QStringLiteral("Slack"));
    EXPECT_DOUBLE_EQ(ranked[1].score, 130.0 * (1.0 / 3.0 + 1) + 50);

    // Enough uses turn the order around.
    for (int i = 0; i < 5; ++i) {
        index.recordUsage(QStringLiteral("slack.desktop"));
    }
    EXPECT_EQ(index.search(QStringLiteral("s")).first().displayName(), QStringLiteral("Slack"));
}

TEST(IndexSearchTest, ShortcutReachedThroughSeveralTermsIsListedOnceWithItsBestScore)
{
    IndexerHarness harness;
    harness.shortcuts = {IndexerHarness::shortcut(QStringLiteral("Fix Grammar"))};
    ApplicationIndexer &index = harness.withApps({QStringLiteral("Grapher")});
    const auto ranked = index.rankedSearch(QStringLiteral("gra"));
    ASSERT_EQ(ranked.size(), 2);
    // "grammar" as a word: 130 + 50 + 70 = 250, doubled; its name "fix grammar" scores less.
    // The completions of "gra" (grammar 130, grapher 1) lift both by 50, the shortcut twice
    // over since its word lists it twice.
    EXPECT_EQ(ranked[0].item.displayName(), QStringLiteral("Fix Grammar"));
    EXPECT_DOUBLE_EQ(ranked[0].score, 500 + 100);
    EXPECT_EQ(ranked[1].item.displayName(), QStringLiteral("Grapher"));
    EXPECT_DOUBLE_EQ(ranked[1].score, 500 + 50);
}

TEST(IndexSearchTest, CompletionNeverBringsInAnEntryThatDidNotMatch)
{
    IndexerHarness harness;
    ApplicationIndexer &index
        = harness.withApps({QStringLiteral("Terminal"), QStringLiteral("Notes")});
    // "term" completes "terminal" only; "notes" stays out.
    const auto ranked = index.rankedSearch(QStringLiteral("term"));
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_EQ(ranked[0].item.displayName(), QStringLiteral("Terminal"));
}

TEST(IndexSearchTest, EqualScoresKeepTheMostUsedThenAlphabeticalNames)
{
    IndexerHarness harness;
    // Eleven names that all score 60 for "z" (a word start after a space) and complete no word
    // of the spelling index, so nothing but the order decides. "ada Zed" sorts last: upper-case
    // letters come before lower-case ones.
    QStringList names = {QStringLiteral("ada Zed")};
    for (const char *word : {"Juliet", "India", "Hotel", "Golf", "Foxtrot", "Echo", "Delta",
             "Charlie", "Bravo", "Alpha"}) {
        names << QString::fromUtf8(word) + QStringLiteral(" Zed");
    }
    ApplicationIndexer &index = harness.withApps(names);
    const auto ranked = index.rankedSearch(QStringLiteral("z"));
    ASSERT_EQ(ranked.size(), 10);
    for (const auto &entry : ranked) {
        EXPECT_DOUBLE_EQ(entry.score, 120);
    }
    QStringList expected = names.mid(1);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(IndexerHarness::names(index.search(QStringLiteral("z"))), expected);

    // A use weighs it up into first place.
    index.recordUsage(QStringLiteral("ada-zed.desktop"));
    EXPECT_EQ(index.search(QStringLiteral("z")).first().displayName(), QStringLiteral("ada Zed"));
}
