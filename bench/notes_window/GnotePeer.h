#pragma once

// gnote as the notes benchmarks' peer: a home of its own with GTK's caret blink off, a notes
// folder holding as many notes of the same titles as ours, reached over D-Bus.
//
//   bench::ChildProgram gnote;
//   QTemporaryDir home;
//   notes_bench::writeGnoteNotes(home.filePath("notes"), 10000);
//   if (notes_bench::startGnote(gnote, home.path(), home.filePath("notes")))
//       QDBusConnection::sessionBus().asyncCall(notes_bench::gnoteCall("DisplaySearch"));

#include "bench/support/ChildProgram.h"

#include <QByteArray>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantList>

#include <cstdint>

namespace notes_bench {

void writeFile(const QString &path, const QByteArray &bytes);
// HOME and the XDG folders inside home, with GTK's caret blink off.
QProcessEnvironment homeEnvironment(const QString &home);

QByteArray gnoteNote(const QString &title, const QString &body);
// "Meeting notes N" for N below notes, as fillWorkspace titles ours.
void writeGnoteNotes(const QString &folder, int notes);
QDBusMessage gnoteCall(const QString &method, const QVariantList &arguments = {});
// gnote in the background over that notes folder, once its remote control answers; false (and
// a line saying why) when it is not installed, does not answer, or another gnote answers.
bool startGnote(bench::ChildProgram &gnote, const QString &home, const QString &notes);
// The processor time a process has used so far, in clock ticks.
int64_t cpuTicks(uint32_t pid);

} // namespace notes_bench
