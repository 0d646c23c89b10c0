#include "app/shell/SingleInstance.h"

#include "platform/core/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr qsizetype maxCommandLength = 64;

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        runtime = QDir::tempPath();
    }
    // One instance per settings folder, so test sessions with their own settings never meet
    // the user's Tavrin.
    const QByteArray key = QCryptographicHash::hash(
        QDir(Paths::configDir()).absolutePath().toUtf8(), QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    path = QDir(runtime).filePath(QStringLiteral("tavrin-%1.sock").arg(QString::fromLatin1(key)));
}

SingleInstance::~SingleInstance()
{
    if (server) {
        server->close();
    }
}

bool SingleInstance::claim()
{
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(connectTimeoutMs)) {
            return false;
        }
    }
    // Nobody answers: a socket file left by a crashed instance is removed.
    QLocalServer::removeServer(path);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        return true;
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll().trimmed().left(maxCommandLength);
                if (data == openSettingsCommand) {
                    emit commandReceived(data);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::tellRunningInstance(const QByteArray &command)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        return false;
    }
    socket.write(command + '\n');
    return socket.waitForBytesWritten(connectTimeoutMs);
}
