// Fresh evaluations per second of a 150-line proxy script: our evaluator core in this process, the
// whole runner path through the helper program, and pacparser in a child of Debian's python3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "libexec/pacrunner/PacEvaluator.h"
#include "platform/pacrunner/PacRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PacHelperPath.h"
#include "tests/support/TemporaryFiles.h"

namespace {

// Measures how many fresh proxy-script evaluations per second three paths reach on one generated
// script. The first constructs and loads an evaluator in this process for every iteration, and the
// second does one helper-program run per iteration. The third is pacparser looping in a python3
// child for a set number of seconds. main builds the script, writes it to a temporary folder for
// the child, publishes the settings through gSetting and only then registers and runs the
// benchmarks. Each benchmark checks its answer against the script's last rule and stops with an
// error on any mismatch, and the reporter sets each in-process rate beside pacparser's on
// evaluations_per_second.
constexpr char kUsage[] =
    "bench_pac: fresh evaluations of a 150-line proxy script: evaluator core, helper, pacparser\n"
    "  --seconds=<n>   how long pacparser's child measures (default 3)\n";

constexpr char kUrl[] = "http://www.target.example.org/index.html";
constexpr char kHost[] = "www.target.example.org";

// pacparser's loop in a python3 child; prints "RESULT <evaluations> <seconds> <answer>".
constexpr char kPacparserLoop[] = R"PY(
import sys, time, pacparser
pac = open(sys.argv[1]).read()
url, host, limit = sys.argv[2], sys.argv[3], float(sys.argv[4])
count, start = 0, time.perf_counter()
while True:
    pacparser.init()
    pacparser.parse_pac_string(pac)
    answer = pacparser.find_proxy(url, host)
    pacparser.cleanup()
    count += 1
    elapsed = time.perf_counter() - start
    if elapsed >= limit:
        break
print("RESULT %d %.6f %s" % (count, elapsed, answer), flush=True)
)PY";

// 150 lines: rules over shExpMatch, dnsDomainIs and isInNet on literals, none of which matches the
// host until the last, so that every evaluation runs them all.
std::string makeScript() {
    std::ostringstream script;
    script << "function FindProxyForURL(url, host) {\n";
    script << "    var address = \"10.20.30.40\";\n";
    // Counts the two lines already written; each pass adds one rule line until 146, so rules 0 to
    // 143 are written, and the final four lines bring the script to 150.
    int lines = 2;
    for (int rule = 0; lines < 146; ++rule) {
        switch (rule % 3) {
            case 0:
                script << "    if (shExpMatch(host, \"*.zone" << rule << ".example.com\")) return \"PROXY p"
                       << rule << ".example.com:8080\";\n";
                break;
            case 1:
                script << "    if (dnsDomainIs(host, \".dept" << rule << ".example.net\")) return \"PROXY q"
                       << rule << ".example.net:3128\";\n";
                break;
            default:
                script << "    if (isInNet(address, \"172." << rule % 256
                       << ".0.0\", \"255.255.0.0\")) return \"SOCKS s" << rule << ".example.org:1080\";\n";
                break;
        }
        ++lines;
    }
    script
        << "    if (dnsDomainIs(host, \".example.org\") && isInNet(address, \"10.0.0.0\", \"255.0.0.0\"))\n";
    script << "        return \"PROXY last.example.org:8080; DIRECT\";\n";
    script << "    return \"DIRECT\";\n";
    script << "}\n";
    return script.str();
}

struct Setting {
    std::string script;
    std::string scriptPath;
    std::string folder;
    std::string helperPath;
    int seconds = 3;
    std::string expected = "PROXY last.example.org:8080; DIRECT";
};

// Set by main before the benchmarks run and cleared after them; the benchmark functions read it
// without a null check.
Setting* gSetting = nullptr;

void BM_PacCore(benchmark::State& state) {
    int64_t evaluations = 0;
    // The rate comes from this steady-clock span over the whole loop, including each evaluator's
    // construction and the answer check.
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A new evaluator per iteration, so every evaluation loads and parses the script from
        // scratch, as the child does with init and cleanup.
        pacrunner::PacEvaluator evaluator;
        std::string answer;
        std::string error;
        if (!evaluator.load(gSetting->script, error) || !evaluator.findProxy(kUrl, kHost, answer, error) ||
            answer != gSetting->expected) {
            state.SkipWithError(("evaluation failed: " + error + answer).c_str());
            break;
        }
        ++evaluations;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["evaluations_per_second"] = static_cast<double>(evaluations) / elapsed;
}

void BM_PacRunner(benchmark::State& state) {
    platform::pacrunner::PacRunRequest request;
    request.helperPath = gSetting->helperPath;
    request.script = gSetting->script;
    request.url = kUrl;
    request.host = kHost;
    int64_t evaluations = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Fresh per iteration; the callback captures these locals by reference, and the wait below
        // keeps them alive until it has stored the outcome and set done.
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        platform::pacrunner::PacRunResult outcome;
        std::unique_ptr<platform::pacrunner::PacRun> run;
        if (platform::pacrunner::PacRun::start(
                request,
                [&](platform::pacrunner::PacRunResult result) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    outcome = std::move(result);
                    done = true;
                    changed.notify_all();
                },
                run) != 0) {
            state.SkipWithError("the helper does not start");
            break;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return done; });
        }
        // The run is released as soon as its result is in, before the answer is checked, so each
        // iteration covers one whole helper run.
        run.reset();
        if (outcome.status != platform::pacrunner::PacRunStatus::eCompleted ||
            outcome.output != gSetting->expected) {
            state.SkipWithError(("the helper failed: " + outcome.output).c_str());
            break;
        }
        ++evaluations;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.counters["evaluations_per_second"] = static_cast<double>(evaluations) / elapsed;
}

void BM_Pacparser(benchmark::State& state) {
    for (auto _ : state) {
        qdtest::ChildProcess python;
        // Debian's interpreter, which has Debian's pacparser module; not whatever python3 PATH finds.
        if (!python.start("/usr/bin/python3", {"-W", "ignore", "-c", kPacparserLoop, gSetting->scriptPath,
                                               kUrl, kHost, std::to_string(gSetting->seconds)})) {
            state.SkipWithError("python3 does not start");
            break;
        }
        // Blocks until the child has looped for Setting::seconds and exited.
        const int status = python.wait();
        const std::string output = python.output();
        const size_t at = output.find("RESULT ");
        long count = 0;
        double elapsed = 0;
        char answer[256] = {};
        // The last field takes up to 255 characters, up to the line end, into answer. A non-zero
        // exit, no RESULT line, fewer than three fields or zero evaluations all count as failure.
        if (status != 0 || at == std::string::npos ||
            std::sscanf(output.c_str() + at, "RESULT %ld %lf %255[^\n]", &count, &elapsed, answer) != 3 ||
            count <= 0 || gSetting->expected != answer) {
            state.SkipWithError(("pacparser failed: " + output).c_str());
            break;
        }
        // The child's own measured span is the iteration time, so interpreter start-up and module
        // import stay out of it; Iterations(1) makes this body run once.
        state.SetIterationTime(elapsed);
        state.counters["evaluations_per_second"] = static_cast<double>(count) / elapsed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Setting setting;
    // Read before initialize handles the remaining arguments; a value of 0, or one atoi cannot
    // parse, becomes 1.
    if (const auto seconds = qdbench::takeFlag(&argc, argv, "seconds")) {
        setting.seconds = std::max(1, std::atoi(seconds->c_str()));
    }
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    setting.script = makeScript();
    setting.helperPath = qdtest::pacHelperPath();
    if (setting.helperPath.empty() || !qdtest::makeTemporaryFolder("benchpac", setting.folder)) {
        std::fprintf(stderr, "bench_pac: no helper program or no temporary folder\n");
        return 1;
    }
    setting.scriptPath = setting.folder + "/bench.pac";
    if (!qdtest::writeTextFile(setting.scriptPath, setting.script)) {
        std::fprintf(stderr, "bench_pac: cannot write the script\n");
        return 1;
    }
    gSetting = &setting;
    // MinTime gives the in-process runs at least as long as the child measures; UseRealTime and
    // UseManualTime produce the /real_time and /manual_time names the reporter pairs below.
    benchmark::RegisterBenchmark("BM_PacCore", BM_PacCore)->MinTime(setting.seconds)->UseRealTime();
    benchmark::RegisterBenchmark("BM_PacRunner", BM_PacRunner)->MinTime(setting.seconds)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Pacparser", BM_Pacparser)->Iterations(1)->UseManualTime();
    qdbench::ComparisonReporter reporter({
        {"BM_PacCore/real_time", "BM_Pacparser/manual_time", "evaluations_per_second"},
        {"BM_PacRunner/real_time", "BM_Pacparser/manual_time", "evaluations_per_second"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gSetting = nullptr;
    qdtest::removeTemporaryFolder(setting.folder);
    return 0;
}
