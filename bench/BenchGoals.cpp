/*
 * Runs the registered Google benchmarks through a reporter that prints as usual and also keeps the
 * counters, then compares those figures with the goals. A goal without a figure counts as missed,
 * so a failed or filtered-out benchmark cannot pass unnoticed.
 */
#include "BenchGoals.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace nimbrel::bench {

namespace {

// The console's report, and each benchmark's counters kept for the goals.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (auto const& run : runs) {
            // Aggregates such as means, and failed runs, are left out, so a failed run supplies no
            // figure.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The key is the bare function name, without suffixes such as the iteration count. A
            // later run of the same function overwrites the earlier figure.
            for (auto const& [name, counter] : run.counters)
                figures[run.run_name.function_name][name] = counter.value;
        }
    }
    std::map<std::string, std::map<std::string, double>> figures;
};

}

bool reportGoal(std::string_view what, double figure, Bound bound, double limit, std::string_view unit)
{
    bool const met = bound == Bound::AtMost ? figure <= limit : figure >= limit;
    std::printf("%.*s: %.3g %.*s (goal: at %s %.3g %.*s): %s\n", static_cast<int>(what.size()), what.data(), figure,
        static_cast<int>(unit.size()), unit.data(), bound == Bound::AtMost ? "most" : "least", limit,
        static_cast<int>(unit.size()), unit.data(), met ? "met" : "MISSED");
    return met;
}

int runBenchmarksWithGoals(int argc, char** argv, std::vector<CounterGoal> const& goals)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool allMet = true;
    for (auto const& goal : goals) {
        auto const what = goal.benchmark + " " + goal.counter;
        auto const benchmarkFigures = reporter.figures.find(goal.benchmark);
        if (benchmarkFigures == reporter.figures.end() || !benchmarkFigures->second.count(goal.counter)) {
            std::printf("%s: no figure (the benchmark did not run or failed): MISSED\n", what.c_str());
            allMet = false;
            continue;
        }
        // The limit is in the printed unit, so scaling comes first: 0.0104 s times 1000 is 10.4,
        // compared with 20.
        double const figure = benchmarkFigures->second.at(goal.counter) * goal.scale;
        // reportGoal stands left of && so that it still prints after an earlier miss.
        allMet = reportGoal(what, figure, goal.bound, goal.limit, goal.unit) && allMet;
    }
    return allMet ? 0 : 1;
}

}
