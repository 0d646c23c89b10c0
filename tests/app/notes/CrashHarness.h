#pragma once

#include <QString>
#include <QStringList>

// Kills a process that saves notes in a loop at random moments and checks, after every kill,
// that each note opens with its last committed version intact.
namespace CrashHarness {
// The saving side: runs until killed (or returns 1 on an unexpected error).
int childMain(const QString &baseFolder, quint32 seed);

struct Report
{
    int kills = 0;
    int corrupt = 0;
    int lost = 0;
    int notesChecked = 0;
    int savesAcknowledged = 0;
    // Kills that left a rollback journal behind, i.e. landed inside a transaction.
    int killsMidTransaction = 0;
    QStringList problems;
};

// program + arguments start one saving child; the base folder and seed are appended. At least
// `kills` kills are made, more while none has yet landed inside a transaction.
Report run(const QString &program, const QStringList &arguments, const QString &baseFolder,
    int kills, quint32 seed);
} // namespace CrashHarness
