/*
 * Runs a dbus-daemon of its own for a test: the constructor writes the config, starts the daemon
 * and reads its address, leaving a reason in startFailure if a step fails.
 */
#include "tests/support/lib/PrivateBus.h"

#include <QFile>

PrivateBus::PrivateBus()
{
    const QString config = folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        startFailure = QStringLiteral("cannot write ") + config;
        return;
    }
    file.write(QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
        "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
        "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow receive_sender=\"*\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(folder.path())
                   .toUtf8());
    // Closing flushes the config before the daemon reads it.
    file.close();
    daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted()) {
        startFailure = QStringLiteral("dbus-daemon did not start: ") + daemon.errorString();
        return;
    }
    // Output may come in pieces, so this waits for a full line. It gives up after 10 seconds of
    // silence or when the daemon ends, and the empty address is then reported.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) { }
    busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    if (busAddress.isEmpty()) {
        startFailure = QStringLiteral("dbus-daemon printed no address");
    }
}

PrivateBus::~PrivateBus()
{
    // Stopped here, while the folder with its socket still exists.
    if (daemon.state() != QProcess::NotRunning) {
        daemon.terminate();
        daemon.waitForFinished();
    }
}
