// The figures registry: values reported by benchmarks, and times or ratios read from the runs that
// main.cpp's reporter records. Printed once, after every benchmark has run.
#include "figures.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace bench {
namespace {

enum class Kind { Value, Time, Ratio };

struct Figure {
    Kind kind = Kind::Value;
    double value = 0;
    std::string unit;
    std::string numerator;    // Time: the benchmark; Ratio: the numerator
    std::string denominator;  // Ratio only
};

struct Run {
    double seconds = 0;  // real time, summed over repetitions
    double iterations = 0;
    std::string error;
};

// Function-local so that figures registered at static-init time in any file find them built.
std::map<std::string, Figure>& Figures() {
    static std::map<std::string, Figure> figures;
    return figures;
}
std::map<std::string, Run>& Runs() {
    static std::map<std::string, Run> runs;
    return runs;
}

// Seconds per iteration, or an explanation of why there is none.
bool MeanSeconds(const std::string& benchmark, double& seconds, std::string& why) {
    auto it = Runs().find(benchmark);
    if (it == Runs().end()) {
        why = fmt::format("benchmark {} did not run", benchmark);
        return false;
    }
    if (!it->second.error.empty()) {
        why = fmt::format("benchmark {} failed: {}", benchmark, it->second.error);
        return false;
    }
    if (it->second.iterations <= 0) {
        why = fmt::format("benchmark {} ran no iteration", benchmark);
        return false;
    }
    seconds = it->second.seconds / it->second.iterations;
    return true;
}

// How many of `unit` make a second; 0 for a unit that is not a time.
double PerSecond(const std::string& unit) {
    if (unit == "s") return 1;
    if (unit == "ms") return 1e3;
    if (unit == "us") return 1e6;
    if (unit == "ns") return 1e9;
    return 0;
}

// Three significant digits without an exponent: 0.213, 7.4, 12300.
std::string FormatSignificant(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0) return "0";
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const int decimals = 2 - magnitude;
    if (decimals <= 0) {
        const double step = std::pow(10.0, -decimals);
        return fmt::format("{:.0f}", std::round(value / step) * step);
    }
    std::string text = fmt::format("{:.{}f}", value, decimals);
    // Rounding may carry into a new digit (9.996 -> "10.00"); trailing zeros say nothing either way.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

void Report(const std::string& name, double value, const std::string& unit) {
    Figures()[name] = Figure{Kind::Value, value, unit, {}, {}};
}

void TimeOf(const std::string& name, const std::string& benchmark, const std::string& unit) {
    Figures()[name] = Figure{Kind::Time, 0, unit, benchmark, {}};
}

void Ratio(const std::string& name, const std::string& numerator, const std::string& denominator,
           const std::string& unit) {
    Figures()[name] = Figure{Kind::Ratio, 0, unit, numerator, denominator};
}

namespace detail {

void RecordRun(const std::string& benchmark, double realSeconds, double iterations) {
    Run& run = Runs()[benchmark];
    run.seconds += realSeconds;
    run.iterations += iterations;
}

void RecordError(const std::string& benchmark, const std::string& message) {
    Runs()[benchmark].error = message.empty() ? "error" : message;
}

int PrintFigures(std::FILE* out) {
    int printed = 0;
    for (const auto& [name, f] : Figures()) {
        std::string line;
        std::string why;
        switch (f.kind) {
            case Kind::Value: line = FormatSignificant(f.value) + (f.unit.empty() ? "" : " " + f.unit); break;
            case Kind::Time: {
                double seconds = 0;
                const double scale = PerSecond(f.unit);
                if (scale == 0)
                    why = fmt::format("unknown time unit '{}' (s, ms, us or ns)", f.unit);
                else if (MeanSeconds(f.numerator, seconds, why))
                    line = FormatSignificant(seconds * scale) + " " + f.unit;
                break;
            }
            case Kind::Ratio: {
                double num = 0, den = 0;
                if (MeanSeconds(f.numerator, num, why) && MeanSeconds(f.denominator, den, why)) {
                    if (den > 0)
                        line = FormatSignificant(num / den) + (f.unit.empty() ? "" : " " + f.unit);
                    else
                        why = fmt::format("benchmark {} took no time", f.denominator);
                }
                break;
            }
        }
        if (line.empty()) line = fmt::format("n/a ({})", why);
        std::fprintf(out, "%s: %s\n", name.c_str(), line.c_str());
        ++printed;
    }
    std::fflush(out);
    return printed;
}

}  // namespace detail
}  // namespace bench
