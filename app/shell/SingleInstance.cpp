#include "app/shell/SingleInstance.h"

#include "app/shell/CommandLine.h"
#include "platform/core/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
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
    // The lock goes last, so a start that wins it finds the socket already closed.
    lock.reset();
}

bool SingleInstance::claim()
{
    error.clear();
    auto candidate = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // Held for the life of the process: only a dead owner makes it stale, never its age.
    candidate->setStaleLockTime(0);
    if (!candidate->tryLock(0)) {
        if (candidate->error() != QLockFile::LockFailedError) {
            error = QStringLiteral("Could not create the lock file %1.lock").arg(path);
        }
        return false;
    }
    // The lock is ours: a socket file left now belongs to a crashed instance.
    QLocalServer::removeServer(path);
    auto *listener = new QLocalServer(this);
    listener->setSocketOptions(QLocalServer::UserAccessOption);
    if (!listener->listen(path)) {
        error = QStringLiteral("Could not listen on %1: %2").arg(path, listener->errorString());
        delete listener;
        return false;
    }
    lock = std::move(candidate);
    server = listener;
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll().trimmed().left(maxCommandLength);
                // Only the known commands: the socket is the user's own, but what arrives on
                // it is still outside input.
                if (CommandLine::isActionCommand(data)) {
                    emit commandReceived(data);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::heldElsewhere() const
{
    if (lock) {
        return false;
    }
    QLockFile probe(path + QStringLiteral(".lock"));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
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
