#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::bench {

// Every benchmark prints its figures beside its goals and exits non-zero when it misses one, so
// `make bench` fails on a regression instead of printing a number nobody reads.
enum class Bound { AtMost, AtLeast };

// Prints one figure against its goal ("... 10.4 ms (goal: at most 20 ms): met"); true when met.
bool reportGoal(std::string_view what, double figure, Bound bound, double limit, std::string_view unit);

// A goal on a counter of a Google benchmark, by the benchmark's function name. `scale` turns the
// counter into the unit printed (1000 for seconds shown as milliseconds).
struct CounterGoal {
    std::string benchmark;
    std::string counter;
    Bound bound;
    double limit;
    std::string unit;
    double scale { 1 };
};

// Runs the registered benchmarks as BENCHMARK_MAIN would, then checks the goals: 0 when every
// goal is met, 1 when one is missed or its benchmark reported no such figure.
int runBenchmarksWithGoals(int argc, char** argv, std::vector<CounterGoal> const& goals);

}
