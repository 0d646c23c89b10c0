/*
 * Checks, table row by table row, whether a position in a string lies between two whole visible
 * characters or would cut one apart.
 */
#include "HaldenKit/Components/Graphemes.h"

#include <gtest/gtest.h>

using namespace HUI;

TEST(Graphemes, BoundariesKeepEachCharacterWhole)
{
    struct Case
    {
        const char *name;
        QString text;
        qsizetype position;
        bool boundary;
    };
    // Positions count UTF-16 units. Each half of a flag takes two, so a flag takes four: position
    // 4 lies between the two flags and 6 in the middle of the second.
    const Case cases[] = {
        {"between letters", QStringLiteral("ab"), 1, true},
        {"ends", QStringLiteral("ab"), 2, true},
        {"inside CR LF", QStringLiteral("a\r\nb"), 2, false},
        {"after CR LF", QStringLiteral("a\r\nb"), 3, true},
        {"before a combining accent", QStringLiteral("e\u0301x"), 1, false},
        {"after a combining accent", QStringLiteral("e\u0301x"), 2, true},
        {"inside a surrogate pair", QStringLiteral("a\U0001F600"), 2, false},
        {"inside a ZWJ family", QStringLiteral("\U0001F468\u200D\U0001F469"), 2, false},
        {"between two flags", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 4, true},
        {"inside a flag", QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 6, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isGraphemeBoundary(c.text, c.position), c.boundary);
    }
}
