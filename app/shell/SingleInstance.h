#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

// One Tavrin per user and settings folder: the first start listens on a socket in the runtime
// folder; a later start hands it a command and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray openSettingsCommand = QByteArrayLiteral("open-settings");

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only one (it listens from now on).
    bool claim();
    // Sends the command to the running instance; false when none answered.
    bool tellRunningInstance(const QByteArray &command);

    QString socketPath() const { return path; }

signals:
    void commandReceived(const QByteArray &command);

private:
    QString path;
    QLocalServer *server = nullptr;
};
