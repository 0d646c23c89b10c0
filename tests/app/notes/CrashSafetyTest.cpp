#include "CrashHarness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(CrashSafetyTest, KilledSaverLosesAndCorruptsNothing)
{
    QTemporaryDir dir;
    const CrashHarness::Report report = CrashHarness::run(QStringLiteral(TAVRIN_NOTES_CRASH_SAVER),
        {}, dir.filePath(QStringLiteral("Notes")), 20, 20240501);
    EXPECT_EQ(report.kills, 20) << report.problems.join('\n').toStdString();
    EXPECT_EQ(report.corrupt, 0) << report.problems.join('\n').toStdString();
    EXPECT_EQ(report.lost, 0) << report.problems.join('\n').toStdString();
    EXPECT_GT(report.savesAcknowledged, 0);
    EXPECT_GT(report.notesChecked, 20 * 2);
}
