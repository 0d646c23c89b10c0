#pragma once

#include <QString>

#include <functional>

// One line per event on standard output. Tests can capture the lines.
class Log
{
public:
    static void line(const QString &text);

    // While alive, every line is also handed to the capture (thread-safe).
    class Capture
    {
    public:
        Capture();
        ~Capture();
        Capture(const Capture &) = delete;
        Capture &operator=(const Capture &) = delete;

        QStringList lines() const;
        bool contains(const QString &fragment) const;
        int count(const QString &fragment) const;
        void clear();
    };
};

// ISO-8601 timestamp in square brackets, as the dictation path opens its lines.
QString logTimestamp();
