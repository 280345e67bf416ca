/*
 * Registers benchmarks in pairs and, after the run, prints one line per pair with both figures and
 * their ratio. registerComparison registers both sides through registerMeasured, using real time,
 * fixed iterations when asked, and the default repetitions unless the command line sets them. It
 * records the pair under the names with "/real_time" appended, which is what identity later builds
 * from the runs' names. ComparisonReporter passes every run on to the console output, and
 * ReportRuns keeps each benchmark's representative figures keyed by identity. Finalize pairs them
 * once all runs are in.
 */
#include "bench/support/ComparisonReporter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "bench/support/Arguments.h"

namespace qdbench {

namespace {

// A figure in at most four significant digits; a large count with a k, M or G multiplier, as Google
// Benchmark shows its counters, and a long time in whole units.
std::string formatted(double value, bool isTime) {
    static constexpr std::pair<double, const char*> kScales[] = {{1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
    char text[32];
    // Small figures keep four significant digits: 1234.5 becomes "1235" and 0.01234 stays
    // "0.01234".
    if (std::fabs(value) < 1e4) {
        std::snprintf(text, sizeof(text), "%.4g", value);
        return text;
    }
    if (isTime) {
        // A time of 10000 or more prints in whole units: 25000.4 becomes "25000".
        std::snprintf(text, sizeof(text), "%.0f", value);
        return text;
    }
    // Scales are tried from the largest. 2500000 becomes "2.5M" and 12500 becomes "12.5k". Any
    // value reaching this loop is at least 1e4, so the k scale at least always writes text.
    for (const auto& scale : kScales) {
        if (std::fabs(value) >= scale.first) {
            std::snprintf(text, sizeof(text), "%.4g%s", value / scale.first, scale.second);
            break;
        }
    }
    return text;
}

// A benchmark's name without the settings of its measurement (minimum time, iterations,
// repetitions), which a program or its command line may change: "BM_Engine/small/real_time".
std::string identity(const benchmark::BenchmarkName& name) {
    std::string text;
    for (const std::string* part : {&name.function_name, &name.args, &name.time_type, &name.threads}) {
        if (!part->empty()) {
            text += text.empty() ? "" : "/";
            text += *part;
        }
    }
    return text;
}

}  // namespace

void registerMeasured(const std::string& name, const std::function<void(benchmark::State&)>& body,
                      bool repetitionsGiven, int defaultRepetitions) {
    benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(name.c_str(), body);
    // Besides timing by the wall clock, this gives the run's name its "real_time" part, which is
    // why registerComparison appends "/real_time" to both names.
    registered->UseRealTime();
    if (fixedIterations() > 0) {
        registered->Iterations(fixedIterations());
    }
    // A benchmark's own count would override the flag's.
    if (!repetitionsGiven) {
        // An explicit count here would win over --benchmark_repetitions, so it is set only when
        // the flag is absent.
        registered->Repetitions(defaultRepetitions);
    }
}

void registerComparison(const std::string& ours, const std::function<void(benchmark::State&)>& oursBody,
                        const std::string& peer, const std::function<void(benchmark::State&)>& peerBody,
                        const std::string& figure, bool repetitionsGiven, int defaultRepetitions,
                        std::vector<Comparison>& comparisons) {
    registerMeasured(ours, oursBody, repetitionsGiven, defaultRepetitions);
    registerMeasured(peer, peerBody, repetitionsGiven, defaultRepetitions);
    // The figure is looked up in the values ReportRuns stores: "real_time", "cpu_time" or a
    // counter's name such as "requests/s".
    comparisons.push_back({ours + "/real_time", peer + "/real_time", figure});
}

void runComparisons(std::vector<Comparison> comparisons) {
    ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

ComparisonReporter::ComparisonReporter(std::vector<Comparison> comparisons)
    : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular),
      comparisons_(std::move(comparisons)) {}

void ComparisonReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // With repetitions, only the median aggregate stands for a benchmark. With a single
        // repetition, its one iteration run does.
        const bool representative = run.repetitions > 1
                                        ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                                        : run.run_type == Run::RT_Iteration;
        // A failed benchmark stores nothing, so Finalize leaves out every pair it belongs to.
        if (!representative || run.error_occurred) {
            continue;
        }
        Figures& figures = measured_[identity(run.run_name)];
        figures.timeUnit = benchmark::GetTimeUnitString(run.time_unit);
        // Units per second, for example 1e6 for microseconds, lets Finalize turn times in
        // different units into seconds.
        figures.unitsPerSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The adjusted times are per iteration, in the run's own time unit.
        figures.values["real_time"] = run.GetAdjustedRealTime();
        figures.values["cpu_time"] = run.GetAdjustedCPUTime();
        for (const auto& counter : run.counters) {
            figures.values[counter.first] = counter.second.value;
        }
    }
}

void ComparisonReporter::Finalize() {
    ConsoleReporter::Finalize();
    struct Line {
        const Comparison* comparison;
        std::string ours;
        std::string peer;
        std::string ratio;  // "-" when the peer's figure is 0
    };
    std::vector<Line> lines;
    size_t oursWidth = 0;
    size_t peerWidth = 0;
    size_t figureWidth = 0;
    for (const Comparison& comparison : comparisons_) {
        const auto ours = measured_.find(comparison.ours);
        const auto peer = measured_.find(comparison.peer);
        // Either side may be missing, through an error or through --benchmark_filter leaving it
        // out.
        if (ours == measured_.end() || peer == measured_.end()) {
            continue;
        }
        const auto oursValue = ours->second.values.find(comparison.figure);
        const auto peerValue = peer->second.values.find(comparison.figure);
        if (oursValue == ours->second.values.end() || peerValue == peer->second.values.end()) {
            continue;
        }
        const bool isTime = comparison.figure == "real_time" || comparison.figure == "cpu_time";
        const std::string oursUnit = isTime ? " " + ours->second.timeUnit : "";
        const std::string peerUnit = isTime ? " " + peer->second.timeUnit : "";
        // Times become seconds before dividing: 500 us and 1 ms give 0.0005 / 0.001, a ratio of
        // 0.50. The printed figures keep their own units.
        const double oursScaled =
            isTime ? oursValue->second / ours->second.unitsPerSecond : oursValue->second;
        const double peerScaled =
            isTime ? peerValue->second / peer->second.unitsPerSecond : peerValue->second;
        char ratio[32] = "-";
        if (peerScaled != 0) {
            std::snprintf(ratio, sizeof(ratio), "%.2f", oursScaled / peerScaled);
        }
        lines.push_back({&comparison,
                         comparison.ours + "  " + formatted(oursValue->second, isTime) + oursUnit,
                         comparison.peer + "  " + formatted(peerValue->second, isTime) + peerUnit, ratio});
        // Each column is padded to its longest entry so the lines align.
        oursWidth = std::max(oursWidth, lines.back().ours.size());
        peerWidth = std::max(peerWidth, lines.back().peer.size());
        figureWidth = std::max(figureWidth, comparison.figure.size());
    }
    // Without a single complete pair, not even the heading is printed.
    if (lines.empty()) {
        return;
    }
    std::printf("\nours against the peer (medians when repeated; ratio = ours / peer):\n");
    for (const Line& line : lines) {
        std::printf("  %-*s  vs  %-*s  %-*s  ratio %s\n", static_cast<int>(oursWidth), line.ours.c_str(),
                    static_cast<int>(peerWidth), line.peer.c_str(), static_cast<int>(figureWidth),
                    line.comparison->figure.c_str(), line.ratio.c_str());
    }
    std::fflush(stdout);
}

}  // namespace qdbench
