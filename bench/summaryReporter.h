#pragma once
// The usual console table of a benchmark run, keeping every repetition of each benchmark so that a summary of
// the figures can be printed after it: by default the median of the repetitions, and on request the fastest
// one. With one repetition both are that repetition.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // median: the time and each counter are the medians of the repetitions (the mean of the middle two for an
    // even count). fastest: the repetition with the least real time per iteration, with its own counters, so
    // the figures of one summary come from one repetition.
    enum class Statistic { median, fastest };

    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration)
                repetitionsOf[r.benchmark_name()].push_back(r);
            else if (r.aggregate_name == "median")
                // With --benchmark_display_aggregates_only the repetitions themselves never arrive.
                medianAggregates[r.run_name.str()] = r;
        }
        refresh();
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    // Which figures find() and all() give from now on.
    void show(Statistic statistic) {
        shown = statistic;
        refresh();
    }
    // The most repetitions any benchmark ran.
    size_t repetitions() const {
        size_t most = 0;
        for (auto& [name, runs] : repetitionsOf) most = std::max(most, runs.size());
        return most;
    }
    // What the figures are, for a summary's heading: "median of 5 repetitions", "one repetition"...
    std::string shownLabel() const {
        const size_t n = repetitions();
        if (n <= 1) return medianAggregates.empty() ? "one repetition" : "median of the repetitions";
        return (shown == Statistic::median ? "median of " : "fastest of ") + std::to_string(n) + " repetitions";
    }

    // Prints the summary with the medians and then, when the benchmarks were repeated, with the fastest
    // repetitions; `print` reads the figures through find() and all() and can head its lines with shownLabel().
    template <class Print>
    void printSummaries(Print&& print) {
        show(Statistic::median);
        print();
        if (repetitions() <= 1) return;
        show(Statistic::fastest);
        print();
        show(Statistic::median);
    }

    const Run* find(const std::string& name) const {
        auto it = figures.find(name);
        return it == figures.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Run>& all() const { return figures; }

    // Real time per iteration.
    static double nanos(const Run& r) {
        return r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    static double micros(const Run& r) { return nanos(r) / 1e3; }
    static double counter(const Run& r, const std::string& name) {
        auto it = r.counters.find(name);
        return it == r.counters.end() ? 0 : it->second.value;
    }

    // The median of the values (the mean of the middle two for an even count); 0 for none.
    static double median(std::vector<double> values) {
        if (values.empty()) return 0;
        const size_t middle = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
        const double upper = values[middle];
        if (values.size() % 2 == 1) return upper;
        const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
        return (lower + upper) / 2;
    }

private:
    // Seconds per iteration; a run of no iterations keeps its accumulated time.
    static double perIteration(const Run& r, double accumulated) {
        return r.iterations > 0 ? accumulated / static_cast<double>(r.iterations) : accumulated;
    }
    static double accumulatedFor(const Run& r, double perIterationSeconds) {
        return r.iterations > 0 ? perIterationSeconds * static_cast<double>(r.iterations) : perIterationSeconds;
    }

    static Run fastestOf(const std::vector<Run>& runs) {
        return *std::min_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
            return perIteration(a, a.real_accumulated_time) < perIteration(b, b.real_accumulated_time);
        });
    }

    static Run medianOf(const std::vector<Run>& runs) {
        Run out = runs.front();
        std::vector<double> real, cpu;
        for (const Run& r : runs) {
            real.push_back(perIteration(r, r.real_accumulated_time));
            cpu.push_back(perIteration(r, r.cpu_accumulated_time));
        }
        out.real_accumulated_time = accumulatedFor(out, median(real));
        out.cpu_accumulated_time = accumulatedFor(out, median(cpu));
        for (auto& [name, value] : out.counters) {
            std::vector<double> values;
            for (const Run& r : runs)
                if (auto it = r.counters.find(name); it != r.counters.end()) values.push_back(it->second.value);
            value.value = median(std::move(values));
        }
        return out;
    }

    void refresh() {
        figures.clear();
        for (auto& [name, runs] : repetitionsOf)
            figures.emplace(name, shown == Statistic::median ? medianOf(runs) : fastestOf(runs));
        for (auto& [name, run] : medianAggregates) {
            if (figures.count(name)) continue;
            Run asIteration = run;
            asIteration.run_type = Run::RT_Iteration;
            asIteration.aggregate_name.clear();
            figures.emplace(name, asIteration);
        }
    }

    Statistic shown = Statistic::median;
    std::map<std::string, std::vector<Run>> repetitionsOf;
    std::map<std::string, Run> medianAggregates;
    std::map<std::string, Run> figures;
};

// The main of a benchmark program with a summary: runs the benchmarks the arguments choose, then `summary`
// (given the reporter, printed with the medians and again with the fastest repetitions when repeated).
template <class Summary>
int runWithSummaries(int argc, char** argv, Summary&& summary) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummaries([&] { summary(reporter); });
    benchmark::Shutdown();
    return 0;
}
