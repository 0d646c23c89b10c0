#include "bench/notes_window/GnotePeer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <cstdio>

namespace notes_bench {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QProcessEnvironment homeEnvironment(const QString &home)
{
    writeFile(home + QStringLiteral("/.config/gtk-3.0/settings.ini"),
        "[Settings]\ngtk-cursor-blink=false\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

QByteArray gnoteNote(const QString &title, const QString &body)
{
    const QByteArray date = "2024-01-01T00:00:00.0000000+00:00";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<note version=\"0.3\" xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
           "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" "
           "xmlns=\"http://beatniksoftware.com/tomboy\">\n"
           "<title>"
        + title.toUtf8()
        + "</title>\n"
          "<text xml:space=\"preserve\"><note-content version=\"0.1\">"
        + title.toUtf8() + "\n\n" + body.toUtf8()
        + "</note-content></text>\n"
          "<last-change-date>"
        + date
        + "</last-change-date>\n"
          "<last-metadata-change-date>"
        + date
        + "</last-metadata-change-date>\n"
          "<create-date>"
        + date
        + "</create-date>\n"
          "<cursor-position>0</cursor-position>\n<width>600</width>\n<height>500</height>\n"
          "<open-on-startup>False</open-on-startup>\n</note>\n";
}

void writeGnoteNotes(const QString &folder, int notes)
{
    for (int i = 0; i < notes; ++i)
        writeFile(folder
                + QStringLiteral("/%1.note")
                      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
            gnoteNote(
                QStringLiteral("Meeting notes %1").arg(i), QStringLiteral("Agenda and actions.")));
}

QDBusMessage gnoteCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Gnote"),
        QStringLiteral("/org/gnome/Gnote/RemoteControl"),
        QStringLiteral("org.gnome.Gnote.RemoteControl"), method);
    call.setArguments(arguments);
    // A call that finds no gnote would have the session bus start one of its own (the session's
    // home, two sample notes) ahead of the one started here.
    call.setAutoStartService(false);
    return call;
}

bool startGnote(bench::ChildProgram &gnote, const QString &home, const QString &notes)
{
    const QString executable = QStandardPaths::findExecutable(QStringLiteral("gnote"));
    if (executable.isEmpty()) {
        std::printf("gnote is not installed; skipped\n");
        return false;
    }
    if (!gnote.start(executable,
            {QStringLiteral("--background"), QStringLiteral("--note-path"), notes},
            homeEnvironment(home))) {
        std::printf("gnote did not start\n");
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000
        && bus.call(gnoteCall(QStringLiteral("Version"))).type() != QDBusMessage::ReplyMessage) {
        QThread::msleep(200);
        QCoreApplication::processEvents();
    }
    // Any other gnote's figures would say nothing about these notes.
    const uint owner = bus.interface()->servicePid(QStringLiteral("org.gnome.Gnote")).value();
    if (owner != gnote.pid()) {
        std::printf("gnote: the remote control is answered by process %u, not by the gnote started "
                    "here (%u)\n",
            owner, gnote.pid());
        return false;
    }
    return true;
}

int64_t cpuTicks(uint32_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces: the fields are counted after its end.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime, the 14th and 15th fields of the line, the 12th and 13th after the name.
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace notes_bench
