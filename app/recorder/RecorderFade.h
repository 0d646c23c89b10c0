#pragma once

#include "platform/core/Clock.h"

#include <QObject>

class Color;

// A value between 0 and 1 that eases in and out towards its target over a fixed time, on the
// app's Clock (so tests step it with the fake clock). The recorder's readiness colours fade
// with it.
class RecorderFade : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 frameMs = 16;

    RecorderFade(qint64 durationMs, bool on, QObject *parent = nullptr);
    ~RecorderFade() override;

    // Starts easing towards on (1) or off (0) from where the value is now.
    void setOn(bool on);
    double value() const { return current; }
    bool isRunning() const { return timer != 0; }

    // from at 0, to at 1.
    static Color mix(const Color &from, const Color &to, double amount);

signals:
    void changed();

private:
    void tick();

    qint64 duration;
    double current;
    double from = 0;
    double target;
    qint64 startedAt = 0;
    Clock::TimerId timer = 0;
};
