#pragma once
// The usual console table of a benchmark run, keeping each run so that a summary of the figures can be printed
// after it.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) kept[r.benchmark_name()] = r;
        benchmark::ConsoleReporter::ReportRuns(runs);
    }

    const Run* find(const std::string& name) const {
        auto it = kept.find(name);
        return it == kept.end() ? nullptr : &it->second;
    }
    const std::map<std::string, Run>& all() const { return kept; }

    // Real time per iteration.
    static double nanos(const Run& r) {
        return r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    static double micros(const Run& r) { return nanos(r) / 1e3; }
    static double counter(const Run& r, const std::string& name) {
        auto it = r.counters.find(name);
        return it == r.counters.end() ? 0 : it->second.value;
    }

private:
    std::map<std::string, Run> kept;
};
