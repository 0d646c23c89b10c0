#pragma once

#include <QList>
#include <QString>

#include <variant>

// Splits a server-sent-events stream of transcription events into complete events.
class SSEParser
{
public:
    struct Result
    {
        QString transcription;
        qint64 audioSize = 0;
        bool operator==(const Result &) const = default;
    };
    struct Error
    {
        QString code;
        QString message;
        bool operator==(const Error &) const = default;
    };
    struct Unknown
    {
        QString event;
        QString data;
        bool operator==(const Unknown &) const = default;
    };
    struct Ping
    {
        bool operator==(const Ping &) const = default;
    };
    struct Done
    {
        bool operator==(const Done &) const = default;
    };
    using Event = std::variant<Result, Error, Unknown, Ping, Done>;

    // Received text not yet split into complete events.
    QString buffer;

    // The complete events in the buffer, in order; the unfinished rest stays in it.
    QList<Event> parse();
    // One block between blank lines; none when it has no type or no data, or bad JSON.
    static std::optional<Event> parseEvent(const QString &block);
};
