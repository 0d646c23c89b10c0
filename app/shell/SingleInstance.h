#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One Tavrin per user and settings folder: the first start takes a lock file beside a socket in
// the runtime folder and listens on the socket; a later start hands it a command and exits. The
// lock makes the claim atomic, so two starts at the same moment never both win.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static inline const QByteArray openSettingsCommand = QByteArrayLiteral("open-settings");

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the only one (it listens from now on). False when another holds
    // the claim, or when the socket could not be set up (claimError() then says why).
    bool claim();
    QString claimError() const { return error; }
    // Whether another process holds the claim, without taking it. Needs no application object,
    // so a later start can hand its command over before it builds the GUI.
    bool heldElsewhere() const;
    // Sends the command to the running instance; false when none answered.
    bool tellRunningInstance(const QByteArray &command);

    QString socketPath() const { return path; }

signals:
    void commandReceived(const QByteArray &command);

private:
    QString path;
    std::unique_ptr<QLockFile> lock;
    QLocalServer *server = nullptr;
    QString error;
};
