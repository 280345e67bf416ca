// The console report of a benchmark program that measures this library beside a peer: Google
// Benchmark's lines (in colour on a terminal only), then one closing line per comparison with both
// figures and their ratio. A benchmark's figure is the median of its repetitions, or its single run
// when it has none. Used on the program's main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qdbench {

// One closing line: the ratio ours / peer of one figure of two benchmarks.
struct Comparison {
    // A benchmark's name as reported, without aggregate suffix and without the settings of its
    // measurement ("min_time:", "iterations:", "repeats:"): "BM_Engine/small/real_time".
    std::string ours;
    std::string peer;    // the peer's benchmark, named the same way
    std::string figure;  // "real_time", "cpu_time" (in the benchmark's time unit) or a counter's name
};

// Registers a benchmark under name, measured in real time and repeated defaultRepetitions times
// unless the command line gave a count (repetitionsGiven).
void registerMeasured(const std::string& name, const std::function<void(benchmark::State&)>& body,
                      bool repetitionsGiven, int defaultRepetitions);

// Registers a benchmark of ours and the peer's under their names, measured in real time and
// repeated defaultRepetitions times unless the command line gave a count (repetitionsGiven), and
// appends to comparisons the comparison of their figure.
void registerComparison(const std::string& ours, const std::function<void(benchmark::State&)>& oursBody,
                        const std::string& peer, const std::function<void(benchmark::State&)>& peerBody,
                        const std::string& figure, bool repetitionsGiven, int defaultRepetitions,
                        std::vector<Comparison>& comparisons);

// Runs the registered benchmarks with a ComparisonReporter of comparisons, then shuts the library
// down.
void runComparisons(std::vector<Comparison> comparisons);

class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    explicit ComparisonReporter(std::vector<Comparison> comparisons);

    // Passes the runs on to the console and keeps the figures of the representative ones.
    void ReportRuns(const std::vector<Run>& runs) override;
    // Ends the console report, then prints the line of every comparison whose two benchmarks were
    // both measured without error.
    void Finalize() override;

private:
    // The figures of one benchmark: "real_time", "cpu_time" and every counter.
    struct Figures {
        std::map<std::string, double> values;
        std::string timeUnit;       // "ns", "us", "ms" or "s"
        double unitsPerSecond = 1;  // of timeUnit, so that times in different units compare
    };

    std::vector<Comparison> comparisons_;
    std::map<std::string, Figures> measured_;  // by benchmark name, as Comparison names them
};

}  // namespace qdbench
