/*
 * Sorts a copy of the samples to pick percentiles and prints the headline lines that benchmarks
 * report.
 */
#include "bench/support/BenchFigures.h"

#include <algorithm>
#include <cstdio>

namespace bench {

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    // Adding 0.5 rounds to the nearest index: the median of five samples is index 2, and of four
    // (rank 1.5) also index 2, the upper middle.
    const double rank = std::clamp(p, 0.0, 1.0) * double(samples.size() - 1);
    return samples[std::min(samples.size() - 1, size_t(rank + 0.5))];
}

double median(std::vector<double> samples)
{
    return percentile(std::move(samples), 0.5);
}

void printHeadline(std::string_view name, double value, std::string_view unit, int decimals)
{
    std::printf("%.*s: %.*f %.*s\n", int(name.size()), name.data(), decimals, value,
        int(unit.size()), unit.data());
    std::fflush(stdout);
}

} // namespace bench
