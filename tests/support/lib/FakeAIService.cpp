#include "tests/support/lib/FakeAIService.h"

#include "platform/core/Clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 408:
        return "Request Timeout";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeaderIn(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QByteArray defaultModelList()
{
    const QJsonObject model {
        {QStringLiteral("id"), QStringLiteral("test/voice-model")},
        {QStringLiteral("name"), QStringLiteral("Test Voice Model")},
        {QStringLiteral("context_length"), 32000},
        {QStringLiteral("architecture"),
            QJsonObject {{QStringLiteral("input_modalities"),
                             QJsonArray {QStringLiteral("text"), QStringLiteral("audio")}},
                {QStringLiteral("output_modalities"), QJsonArray {QStringLiteral("text")}}}},
        {QStringLiteral("supported_parameters"), QJsonArray {QStringLiteral("response_format")}},
    };
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), QJsonArray {model}}})
        .toJson(QJsonDocument::Compact);
}
} // namespace

struct FakeAIService::Connection
{
    QByteArray buffer;
    bool haveHead = false;
    qsizetype contentLength = 0;
    Request request;
};

FakeAIService::Answer FakeAIService::Answer::json(int status, const QByteArray &body)
{
    Answer answer;
    answer.status = status;
    answer.headers = {{"Content-Type", "application/json"}};
    answer.body = body;
    return answer;
}

FakeAIService::Answer FakeAIService::Answer::json(int status, const QJsonObject &body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QByteArray FakeAIService::Request::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return {};
}

bool FakeAIService::Request::hasHeader(const QByteArray &name) const
{
    return hasHeaderIn(headers, name);
}

QList<QByteArray> FakeAIService::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &h : headers) {
        names.append(h.first);
    }
    return names;
}

QJsonObject FakeAIService::Request::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeAIService::FakeAIService(QObject *parent) : QObject(parent), server(new QTcpServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &FakeAIService::onNewConnection);
    setDefault("/chat/completions",
        Answer::json(200,
            chatReply(QStringLiteral(
                R"({"transcription_final":"Hello world","result":"Hello world"})"))));
    setDefault("/models", Answer::json(200, defaultModelList()));
    setDefault(
        "/key", Answer::json(200, QByteArrayLiteral(R"({"data":{"label":"test","usage":0}})")));
}

FakeAIService::~FakeAIService()
{
    for (auto &[socket, connection] : connections) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool FakeAIService::start(quint16 port)
{
    return server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeAIService::port() const
{
    return server->serverPort();
}

QString FakeAIService::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeAIService::enqueue(const QByteArray &path, const Answer &answer)
{
    queued[path].push_back(answer);
}

void FakeAIService::setDefault(const QByteArray &path, const Answer &answer)
{
    defaults[path] = answer;
}

void FakeAIService::clear()
{
    queued.clear();
    received.clear();
}

FakeAIService::Answer FakeAIService::answerFromJson(const QJsonObject &object)
{
    Answer answer;
    answer.status = object.value(QStringLiteral("status")).toInt(200);
    const QJsonObject headers = object.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        answer.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    }
    if (object.contains(QStringLiteral("json"))) {
        const QJsonValue json = object.value(QStringLiteral("json"));
        answer.body = json.isArray()
            ? QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)
            : QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
        if (!hasHeaderIn(answer.headers, "Content-Type")) {
            answer.headers.append(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        }
    } else {
        answer.body = object.value(QStringLiteral("body")).toString().toUtf8();
    }
    if (object.contains(QStringLiteral("content"))) {
        answer.body = chatReply(object.value(QStringLiteral("content")).toString());
        answer.headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    answer.delayMs = object.value(QStringLiteral("delayMs")).toInt(0);
    answer.dropMidBody = object.value(QStringLiteral("dropMidBody")).toBool(false);
    answer.neverAnswer = object.value(QStringLiteral("neverAnswer")).toBool(false);
    answer.trickleIntervalMs = object.value(QStringLiteral("trickleIntervalMs")).toInt(0);
    answer.omitLength = object.value(QStringLiteral("omitLength")).toBool(false);
    return answer;
}

bool FakeAIService::loadScript(const QJsonObject &script, QString *error)
{
    const QJsonObject answers = script.value(QStringLiteral("answers")).toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        if (!it.value().isArray()) {
            if (error) {
                *error = QStringLiteral("answers for %1 must be an array").arg(it.key());
            }
            return false;
        }
        for (const QJsonValue &value : it.value().toArray()) {
            enqueue(it.key().toUtf8(), answerFromJson(value.toObject()));
        }
    }
    const QJsonObject fallback = script.value(QStringLiteral("defaults")).toObject();
    for (auto it = fallback.begin(); it != fallback.end(); ++it) {
        setDefault(it.key().toUtf8(), answerFromJson(it.value().toObject()));
    }
    return true;
}

std::vector<FakeAIService::Request> FakeAIService::requests(const QByteArray &path) const
{
    std::vector<Request> result;
    for (const Request &request : received) {
        if (request.path == path) {
            result.push_back(request);
        }
    }
    return result;
}

int FakeAIService::requestCount(const QByteArray &path) const
{
    return int(requests(path).size());
}

QJsonObject FakeAIService::requestToJson(const Request &request)
{
    QJsonArray headers;
    for (const auto &h : request.headers) {
        headers.append(QJsonArray {QString::fromUtf8(h.first), QString::fromUtf8(h.second)});
    }
    return QJsonObject {
        {QStringLiteral("method"), QString::fromUtf8(request.method)},
        {QStringLiteral("path"), QString::fromUtf8(request.path)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), QString::fromUtf8(request.body)},
    };
}

QByteArray FakeAIService::chatReply(const QString &content)
{
    const QJsonObject reply {
        {QStringLiteral("id"), QStringLiteral("gen-test")},
        {QStringLiteral("model"), QStringLiteral("test/model")},
        {QStringLiteral("choices"),
            QJsonArray {QJsonObject {{QStringLiteral("index"), 0},
                {QStringLiteral("message"),
                    QJsonObject {{QStringLiteral("role"), QStringLiteral("assistant")},
                        {QStringLiteral("content"), content}}},
                {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}},
    };
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void FakeAIService::onNewConnection()
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        connections[socket] = std::make_shared<Connection>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections.erase(socket);
            socket->deleteLater();
        });
    }
}

void FakeAIService::onReadyRead(QTcpSocket *socket)
{
    auto found = connections.find(socket);
    if (found == connections.end()) {
        return;
    }
    std::shared_ptr<Connection> c = found->second;
    c->buffer += socket->readAll();
    for (;;) {
        if (!c->haveHead) {
            const qsizetype end = c->buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QList<QByteArray> lines = c->buffer.left(end).split('\n');
            c->buffer.remove(0, end + 4);
            c->request = Request {};
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            c->request.method = requestLine.value(0);
            c->request.path = requestLine.value(1);
            c->contentLength = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line
                    = lines.at(i).endsWith('\r') ? lines.at(i).chopped(1) : lines.at(i);
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) {
                    continue;
                }
                const QByteArray name = line.left(colon);
                const QByteArray value = line.mid(colon + 1).trimmed();
                c->request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                    c->contentLength = value.toLongLong();
                }
            }
            c->haveHead = true;
        }
        if (c->buffer.size() < c->contentLength) {
            return;
        }
        c->request.body = c->buffer.left(c->contentLength);
        c->buffer.remove(0, c->contentLength);
        c->haveHead = false;
        const Request request = c->request;
        received.push_back(request);
        emit requestReceived(request);
        respond(socket, request);
    }
}

FakeAIService::Answer FakeAIService::next(const QByteArray &path)
{
    QByteArray key = path;
    if (const qsizetype query = key.indexOf('?'); query >= 0) {
        key.truncate(query);
    }
    auto queue = queued.find(key);
    if (queue != queued.end() && !queue->second.empty()) {
        Answer answer = queue->second.front();
        queue->second.pop_front();
        return answer;
    }
    auto fallback = defaults.find(key);
    if (fallback != defaults.end()) {
        return fallback->second;
    }
    return Answer::json(404, QByteArrayLiteral(R"({"error":{"message":"No such endpoint"}})"));
}

void FakeAIService::respond(QTcpSocket *socket, const Request &request)
{
    const Answer answer = next(request.path);
    if (answer.neverAnswer) {
        ++holding;
        connect(socket, &QObject::destroyed, this, [this] { --holding; });
        return;
    }
    if (answer.delayMs > 0) {
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [this, guard, answer] {
            if (guard) {
                write(guard, answer);
            }
        });
        return;
    }
    write(socket, answer);
}

void FakeAIService::write(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
        + reasonPhrase(answer.status) + "\r\n";
    for (const auto &h : answer.headers) {
        head += h.first + ": " + h.second + "\r\n";
    }
    if (!hasHeaderIn(answer.headers, "Content-Type")) {
        head += "Content-Type: application/json\r\n";
    }
    if (answer.omitLength) {
        head += "Connection: close\r\n\r\n";
    } else {
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
    }
    socket->write(head);
    if (answer.trickleIntervalMs > 0) {
        ++holding;
        trickle(socket, answer.body, answer.trickleIntervalMs);
        return;
    }
    if (answer.dropMidBody) {
        socket->write(answer.body.left(answer.body.size() / 2));
        socket->disconnectFromHost();
        return;
    }
    socket->write(answer.body);
    if (answer.omitLength) {
        socket->disconnectFromHost();
    }
}

void FakeAIService::trickle(QPointer<QTcpSocket> socket, QByteArray rest, int intervalMs)
{
    if (!socket || rest.isEmpty() || socket->state() != QAbstractSocket::ConnectedState) {
        --holding;
        return;
    }
    Clock::shared().after(intervalMs, this, [this, socket, rest, intervalMs] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(rest.left(1));
            trickle(socket, rest.mid(1), intervalMs);
        } else {
            --holding;
        }
    });
}
