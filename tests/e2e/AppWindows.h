#pragma once

#include <QList>
#include <QSize>
#include <QString>

// What a running Tavrin shows, read from the X server as any other client would: its mapped
// top-level windows (by process id), their titles and sizes, and its recording streams on the
// sound server.
namespace AppWindows {

struct Window
{
    quint32 id = 0;
    QString title;
    QSize size;
};

QList<Window> visible(qint64 pid);
// "Omnibar", "Tavrin Settings" …: true once a window of that title is mapped.
bool waitForTitle(qint64 pid, const QString &title, int timeoutMs);
// True once no window of that title is mapped.
bool waitForNoTitle(qint64 pid, const QString &title, int timeoutMs);
// The capture overlay: a mapped window that covers the whole screen.
bool waitForOverlay(qint64 pid, int timeoutMs);
bool waitForNoOverlay(qint64 pid, int timeoutMs);
// The notes window's title is its note's ("Notes" with none open, "Untitled" …).
bool waitForNotes(qint64 pid, int timeoutMs);
// The app's streams recording from the sound server (the microphone in use).
int recordingStreams(qint64 pid);
// One line per mapped window, for failure messages.
QString describe(qint64 pid);

} // namespace AppWindows
