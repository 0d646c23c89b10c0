#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// A stand-in for the AI service: a real HTTP/1.1 server on 127.0.0.1 (free port) that answers
// POST /chat/completions, GET /models and GET /key from a script, and keeps every request it
// received exactly as it arrived (headers in order and spelling). Its own small parser, so it
// can also drop a connection in the middle of a body or never answer at all.
class FakeAIService : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Real milliseconds before the answer goes out.
        int delayMs = 0;
        // Sends the headers and half the body (with the full Content-Length), then closes.
        bool dropMidBody = false;
        // Keeps the connection open and silent.
        bool neverAnswer = false;
        // Sends the headers at once, then one byte of the body per interval of the app's Clock
        // (a FakeClock in tests), so a slow reply costs no real time.
        int trickleIntervalMs = 0;
        // No Content-Length: the body ends when the connection closes.
        bool omitLength = false;

        static Answer json(int status, const QByteArray &body);
        static Answer json(int status, const QJsonObject &body);
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (case-insensitive), or a null array.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QList<QByteArray> headerNames() const;
        QJsonObject jsonBody() const;
    };

    explicit FakeAIService(QObject *parent = nullptr);
    ~FakeAIService() override;

    // Listens on 127.0.0.1; false when no port could be bound.
    bool start(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>", the base address to point the client at.
    QString baseURL() const;

    // Answers for one path, used in order; when a path's queue is empty its default answer
    // goes out (a chat reply, a one-model list, or a key record), or 404 for unknown paths.
    void enqueue(const QByteArray &path, const Answer &answer);
    void setDefault(const QByteArray &path, const Answer &answer);
    void clear();

    // A script as JSON: {"answers": {"/chat/completions": [answer, ...]}, "defaults": {path:
    // answer}}, each answer {"status", "headers": {..}, "body": text, "json": value, "delayMs",
    // "dropMidBody", "neverAnswer"}.
    bool loadScript(const QJsonObject &script, QString *error = nullptr);
    static Answer answerFromJson(const QJsonObject &object);

    // Whether some connection is left silent or still trickling: a client waiting on it only
    // gets further when time moves on.
    bool isHolding() const { return holding > 0; }
    // Requests it is holding back right now (silent or trickling).
    int holdingCount() const { return holding; }

    const std::vector<Request> &requests() const { return received; }
    std::vector<Request> requests(const QByteArray &path) const;
    int requestCount(const QByteArray &path) const;
    static QJsonObject requestToJson(const Request &request);

    // A chat-completions reply whose first choice's content is the given text.
    static QByteArray chatReply(const QString &content);

signals:
    void requestReceived(const FakeAIService::Request &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Request &request);
    void write(QTcpSocket *socket, const Answer &answer);
    void trickle(QPointer<QTcpSocket> socket, QByteArray rest, int intervalMs);
    Answer next(const QByteArray &path);

    QTcpServer *server;
    std::map<QTcpSocket *, std::shared_ptr<Connection>> connections;
    std::map<QByteArray, std::deque<Answer>> queued;
    std::map<QByteArray, Answer> defaults;
    std::vector<Request> received;
    int holding = 0;
};
