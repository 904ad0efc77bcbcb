// The summary reporter itself, run through Google Benchmark: one benchmark whose repetitions take times set by
// hand, in an order where the last repetition is neither the median nor the fastest. The summary must give the
// median and then the fastest repetition; the program exits 1 when it does not.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "summaryReporter.h"

namespace {

// Seconds of each repetition, in the order they run.
constexpr double repetitionSeconds[] = {0.005, 0.001, 0.009, 0.003, 0.007};
constexpr int repetitionCount = sizeof(repetitionSeconds) / sizeof(repetitionSeconds[0]);
constexpr double medianSeconds = 0.005, fastestSeconds = 0.001;
int repetitionsRun = 0;

void scriptedRepetitions(benchmark::State& state) {
    const double seconds = repetitionSeconds[repetitionsRun++ % repetitionCount];
    for (auto _ : state) state.SetIterationTime(seconds);
    state.counters["secondsSet"] = seconds;
}

bool near(double a, double b) {
    return std::fabs(a - b) < 1e-9;
}

int failures = 0;

void expect(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("summary_bench: FAILED: %s\n", what.c_str());
    ++failures;
}

void checkFigures(const SummaryReporter& rep, double expectedSeconds) {
    const SummaryReporter::Run* run = nullptr;
    for (auto& [name, figures] : rep.all())
        if (name.rfind("scriptedRepetitions", 0) == 0) run = &figures;
    if (!run) return;
    const double seconds = SummaryReporter::nanos(*run) / 1e9;
    const double counter = SummaryReporter::counter(*run, "secondsSet");
    std::printf("  %-40s %10.2f ms (counter %.2f ms), %s\n", "scripted repetitions", seconds * 1e3, counter * 1e3,
                rep.shownLabel().c_str());
    expect(near(seconds, expectedSeconds), rep.shownLabel() + ": time " + std::to_string(seconds) + " s, expected " +
                                               std::to_string(expectedSeconds) + " s");
    expect(near(counter, expectedSeconds),
           rep.shownLabel() + ": counter " + std::to_string(counter) + ", expected " + std::to_string(expectedSeconds));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("scriptedRepetitions", scriptedRepetitions)
        ->Iterations(1)
        ->Repetitions(repetitionCount)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    expect(near(SummaryReporter::median({4, 1, 3, 2}), 2.5),
           "the median of an even count is the mean of the middle two");
    expect(near(SummaryReporter::median({9, 1, 5}), 5), "the median of an odd count is the middle one");
    std::printf("\n---- summary reporter -----------------------------------------------------------------------\n");
    reporter.show(SummaryReporter::Statistic::median);
    checkFigures(reporter, medianSeconds);
    if (reporter.repetitions() > 1) {
        reporter.show(SummaryReporter::Statistic::fastest);
        checkFigures(reporter, fastestSeconds);
    } else if (repetitionsRun > 0) {
        // --benchmark_display_aggregates_only: only the median and the other aggregates arrive.
        std::printf("  the repetitions themselves were not reported, so there is no fastest one\n");
    }
    std::printf("---------------------------------------------------------------------------------------------\n");
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
