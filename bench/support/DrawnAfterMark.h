#pragma once

// For benchmarks of windows in their own process: the probe's thread watches the X server
// while this turns the Qt event loop that does the drawing.
//
//   probe.mark(input.tap(XK_Down));
//   std::optional<Clock::time_point> drawn = bench::drawnAfterMark(probe, 2000);

#include "bench/support/DamageProbe.h"

#include <QCoreApplication>

namespace bench {

inline std::optional<DamageProbe::Clock::time_point> drawnAfterMark(
    DamageProbe &probe, int timeoutMs = 10000)
{
    const auto deadline = DamageProbe::Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (DamageProbe::Clock::now() < deadline) {
        if (const auto at = probe.damageAfterMark()) {
            return at;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return std::nullopt;
}

} // namespace bench
