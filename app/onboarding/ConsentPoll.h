#pragma once

#include "platform/core/Clock.h"

#include <QObject>

#include <functional>

// A consent check run once at start and then every 2.0 s on the app's Clock until stopped or
// destroyed, handing each answer to apply.
class ConsentPoll : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 intervalMs = 2000;

    ConsentPoll(
        std::function<bool()> check, std::function<void(bool)> apply, QObject *parent = nullptr);
    ~ConsentPoll() override;

    void start();
    void stop();
    // One check now, outside the rhythm of the timer.
    void checkNow();
    bool isRunning() const { return timer != 0; }

private:
    void schedule();

    std::function<bool()> check;
    std::function<void(bool)> apply;
    Clock::TimerId timer = 0;
};
