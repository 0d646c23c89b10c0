#pragma once

#include <QObject>

#include <exception>
#include <memory>

// Cancellation is its own outcome: awaiting code throws this, never an error message.
class CancelledError : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// Shared flag that in-flight work watches; cancel() fires once and stays set.
class CancellationToken : public QObject
{
    Q_OBJECT
public:
    static std::shared_ptr<CancellationToken> create();

    bool isCancelled() const { return cancelledFlag; }
    void cancel();
    // Throws CancelledError when cancelled.
    void throwIfCancelled() const;

signals:
    void cancelled();

private:
    bool cancelledFlag = false;
};

using CancellationTokenPtr = std::shared_ptr<CancellationToken>;
