#pragma once

// Figures for benchmark programs.
//
//   percentile(samples, 0.99)   nearest-rank percentile (0 for no samples); p in [0, 1]
//   median(samples)             percentile(samples, 0.5)
//   printHeadline("notes_first_search", 3.2, "ms")   prints "notes_first_search: 3.2 ms"
//
// Headline lines are what `make bench` gathers into its summary: one figure per line,
// `name: value unit`, name without spaces. Peers' figures are printed the same way beside ours.

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace bench {

double percentile(std::vector<double> samples, double p);
double median(std::vector<double> samples);

// decimals: digits after the point; flushes at once so a crash later keeps the line.
void printHeadline(std::string_view name, double value, std::string_view unit, int decimals = 1);

// The test suite runs every benchmark once, small, with TAVRIN_BENCH_SMOKE set.
inline bool smoke()
{
    return std::getenv("TAVRIN_BENCH_SMOKE") != nullptr;
}

inline double ms(
    std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace bench
