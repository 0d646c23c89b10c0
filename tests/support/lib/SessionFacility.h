#pragma once

#include <QString>

#include <gtest/gtest.h>

// Inside the private desktop session every facility is there, so a missing one is a fault of the
// session or of the test; outside it (a plain ctest run) the test cannot run and says why.
inline bool inPrivateSession()
{
    return qEnvironmentVariable("TAVRIN_SESSION") == QLatin1String("1");
}

// Used as GTEST_SKIP() is: TAVRIN_SKIP_OUTSIDE_SESSION() << "needs …";
#define TAVRIN_SKIP_OUTSIDE_SESSION()                                                              \
    return ::testing::internal::AssertHelper(inPrivateSession()                                    \
                   ? ::testing::TestPartResult::kFatalFailure                                      \
                   : ::testing::TestPartResult::kSkip,                                             \
               __FILE__, __LINE__, inPrivateSession() ? "missing inside the private session" : "") \
        = ::testing::Message()
