// The benchmark binary's main: Google Benchmark as usual (flags, console output), and a reporter
// that records each run's real time so the figures can be printed once everything has run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Defined in figures.cpp; only this file feeds the registry.
namespace bench::detail {
void RecordRun(const std::string& benchmark, double realSeconds, double iterations);
void RecordError(const std::string& benchmark, const std::string& message);
int PrintFigures(std::FILE* out);
}  // namespace bench::detail

namespace {

// Forwards everything to the display reporter that --benchmark_format asks for.
class RecordingReporter final : public benchmark::BenchmarkReporter {
public:
    explicit RecordingReporter(benchmark::BenchmarkReporter* display) : _display(display) {}

    bool ReportContext(const Context& context) override { return _display->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates (mean, median, stddev) restate the repetitions we already sum.
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred)
                bench::detail::RecordError(run.benchmark_name(), run.error_message);
            else
                bench::detail::RecordRun(run.benchmark_name(), run.real_accumulated_time,
                                         static_cast<double>(run.iterations));
        }
        _display->ReportRuns(runs);
    }

    void Finalize() override { _display->Finalize(); }

private:
    benchmark::BenchmarkReporter* _display;  // owned by the library
};

// A listing runs nothing, so there are no figures to print.
bool ListingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--benchmark_list_tests") == 0 || std::strcmp(arg, "--benchmark_list_tests=true") == 0 ||
            std::strcmp(arg, "--benchmark_list_tests=1") == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool listing = ListingOnly(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (listing) return 0;

    std::fflush(stdout);
    std::printf("\n-- figures --\n");
    if (bench::detail::PrintFigures(stdout) == 0) std::printf("(no figure registered)\n");
    return 0;
}
