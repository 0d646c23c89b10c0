/*
 * Checks which queries OmnibarCalculator turns into a row and what that row shows. A table pairs
 * queries with a title, an error or no row at all, and one loop checks the fields that follow from
 * that. Further tests cover another locale's number format and the row ids.
 */
#include "app/omnibar/OmnibarCalculator.h"

#include <gtest/gtest.h>

namespace {
struct Row
{
    const char *query;
    // nullptr: no calculator row.
    const char *title;
    // Set for error rows alone; it also decides which icon the loop expects.
    const char *subtitle = nullptr;
};
} // namespace

TEST(OmnibarCalculatorTest, RowsInAnEnglishLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Some rows depend on fine differences. "42" gives nothing but "(42)" does, and "6×7" gives
    // nothing although "6×7+0" is worked out as 42. "10-2-3" is 5 because subtraction groups from
    // the left; from the right it would be 11. The remainder takes the sign of the left side, so
    // "-7%3" is -1. "1/0" and "0/0" are different errors, and "1,000+1" is refused even though
    // results are printed with commas.
    const Row rows[] = {
        {"42", nullptr},
        {"(42)", "42"},
        {"1000*1000", "1,000,000"},
        {"1/3", "0.3333333333"},
        {"2/3", "0.6666666667"},
        {"0.1+0.2", "0.3"},
        {"7%3", "1"},
        {"-7%3", "-1"},
        {"7.5%2", "1.5"},
        {"2+3*4", "14"},
        {"10-2-3", "5"},
        {"6×7", nullptr},
        {"6×7+0", "42"},
        {"8÷2-1", "3"},
        {" 2 + 2 ", "4"},
        {"1/0", "Error: divide by zero", "Cannot divide by zero"},
        {"-1/0", "Error: divide by zero", "Cannot divide by zero"},
        {"0/0", "Error: invalid operation", "Invalid mathematical operation"},
        {"5%0", "Error: invalid operation", "Invalid mathematical operation"},
        {"-", "Invalid expression", "Not a valid mathematical expression"},
        {"(", "Invalid expression", "Not a valid mathematical expression"},
        {"1+", "Invalid expression", "Not a valid mathematical expression"},
        {"1.2.3+1", "Invalid expression", "Not a valid mathematical expression"},
        {"2^3", "Invalid expression", "Not a valid mathematical expression"},
        {"1,000+1", nullptr},
        {"2x3", nullptr},
        {"sin(1)+1", nullptr},
        {"1e3+1", nullptr},
        {"1\n+1", nullptr},
    };
    for (const Row &row : rows) {
        const auto result = OmnibarCalculator::calculate(QString::fromUtf8(row.query), english);
        // Handled first, because without a row there is nothing to read below.
        if (!row.title) {
            EXPECT_FALSE(result) << row.query;
            continue;
        }
        // Stops the whole test when a row is missing, since the next lines dereference the result.
        ASSERT_TRUE(result) << row.query;
        EXPECT_EQ(result->title, QString::fromUtf8(row.title)) << row.query;
        EXPECT_EQ(result->badge, QStringLiteral("Calculator")) << row.query;
        EXPECT_FALSE(result->icon) << row.query;
        EXPECT_FALSE(result->emoji) << row.query;
        EXPECT_TRUE(result->action) << row.query;
        if (row.subtitle) {
            EXPECT_EQ(result->subtitle, QString::fromUtf8(row.subtitle)) << row.query;
            EXPECT_EQ(result->systemIcon, QStringLiteral("exclamationmark.triangle.fill"))
                << row.query;
        } else {
            EXPECT_FALSE(result->subtitle) << row.query;
            EXPECT_EQ(result->systemIcon, QStringLiteral("equal.circle.fill")) << row.query;
        }
    }
}

TEST(OmnibarCalculatorTest, OutputUsesTheUsersSeparators)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(OmnibarCalculator::calculate(QStringLiteral("1/3"), german)->title,
        QStringLiteral("0,3333333333"));
    // 1000 × 1000.5 is 1000500: the point in the query is a decimal point, while the points in the
    // German output separate thousands.
    EXPECT_EQ(OmnibarCalculator::calculate(QStringLiteral("1000*1000.5"), german)->title,
        QStringLiteral("1.000.500"));
    // The input stays in the gate's own characters: a comma is not a decimal point.
    EXPECT_FALSE(OmnibarCalculator::calculate(QStringLiteral("1,5+1"), german));
}

TEST(OmnibarCalculatorTest, EachRowIsNew)
{
    const auto a = OmnibarCalculator::calculate(QStringLiteral("2+2"));
    const auto b = OmnibarCalculator::calculate(QStringLiteral("2+2"));
    ASSERT_TRUE(a && b);
    // The same query gives a new id on each call, so an id cannot be used to recognise a repeated
    // result.
    EXPECT_NE(a->id, b->id);
}
