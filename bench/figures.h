#pragma once
// Figures that bench/run prints after every benchmark has run, one a line as "name: value unit",
// so scripts can read them. Ratios are taken between benchmarks of the same run.
#include <string>

namespace bench {

// A value computed inside a benchmark (a count, a size, a ratio measured there).
void Report(const std::string& name, double value, const std::string& unit);

// The mean real time per iteration of `benchmark` (its full name as Google Benchmark prints it),
// in "ms", "us" or "ns".
void TimeOf(const std::string& name, const std::string& benchmark, const std::string& unit);

// mean time of `numerator` / mean time of `denominator`, printed with `unit` (default "x").
void Ratio(const std::string& name, const std::string& numerator, const std::string& denominator,
           const std::string& unit = "x");

}  // namespace bench
