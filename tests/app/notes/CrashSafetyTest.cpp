#include "CrashHarness.h"

#include <QTemporaryDir>

#include <cstdio>

#include <gtest/gtest.h>

TEST(CrashSafetyTest, KilledSaverLosesAndCorruptsNothing)
{
    QTemporaryDir dir;
    const CrashHarness::Report report = CrashHarness::run(QStringLiteral(TAVRIN_NOTES_CRASH_SAVER),
        {}, dir.filePath(QStringLiteral("Notes")), 20, 20240501);
    EXPECT_GE(report.kills, 20) << report.problems.join('\n').toStdString();
    EXPECT_EQ(report.corrupt, 0) << report.problems.join('\n').toStdString();
    EXPECT_EQ(report.lost, 0) << report.problems.join('\n').toStdString();
    EXPECT_GT(report.savesAcknowledged, 0);
    std::printf("kills inside a transaction: %d of %d\n", report.killsMidTransaction, report.kills);
    // Kills that all fall between transactions would prove nothing about recovery.
    EXPECT_GT(report.killsMidTransaction, 0) << "no kill left a journal behind";
    EXPECT_GT(report.notesChecked, 20 * 2);
}
