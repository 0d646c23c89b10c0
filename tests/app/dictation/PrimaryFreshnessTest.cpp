#include "app/dictation/PrimaryFreshness.h"

#include <gtest/gtest.h>

namespace {

// One capture: PRIMARY's owner changes and whether it is ours when the omnibar opens, and the
// changes when the text is read.
struct Capture
{
    const char *name;
    quint64 atOpen;
    bool ours;
    quint64 atRead;
    bool taken;
};

// Each row follows the one above it, as captures follow each other in one run of the app.
TEST(PrimaryFreshness, TakesPrimaryOnlyWhenNewSinceThePreviousCaptureAndUnchangedSinceItsOwn)
{
    const Capture captures[] = {
        {"selected before the app came", 0, false, 0, false},
        {"newly selected", 1, false, 1, true},
        {"the same selection again", 1, false, 1, false},
        {"selected twice since", 3, false, 3, true},
        {"new at the opening, changed before the read", 4, false, 5, false},
        {"that change, at the next opening", 5, false, 5, true},
        {"our own data", 6, true, 6, false},
        {"another program's selection after ours", 7, false, 7, true},
    };
    PrimaryFreshness rule;
    for (const Capture &capture : captures) {
        SCOPED_TRACE(capture.name);
        const bool fresh = rule.begin(capture.atOpen, capture.ours);
        EXPECT_EQ(fresh && rule.mayRead(capture.atRead), capture.taken);
    }
}

} // namespace
