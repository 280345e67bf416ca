// The measuring loop of the HTTP benchmarks: one request an iteration through a client whose
// fetch(expected body bytes) runs one exchange to its end (a connection per request or a kept one
// alike), with the rates "requests/s" and "MB/s" (10^6 bytes) over wall time, the median and 99th
// percentile of the requests' times ("p50_us", "p99_us") and the voluntary context switches of the
// process's threads per request ("switches/request": each is a thread that slept until woken, the
// hand-offs between threads and the waits for the socket). Header-only. One thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

namespace qdbench {

// The voluntary context switches of all threads of this process so far (from /proc); 0 where
// there is no /proc.
inline uint64_t voluntarySwitches() {
    uint64_t switches = 0;
    std::error_code unreadable;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", unreadable)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            constexpr char kField[] = "voluntary_ctxt_switches:";
            if (line.rfind(kField, 0) == 0) {
                switches += std::strtoull(line.c_str() + sizeof(kField) - 1, nullptr, 10);
            }
        }
    }
    return switches;
}

// Fetches once outside the measurement (a kept connection is made then), then once per iteration;
// the first failure ends the run with the client's reason (failure()). opened: whether the client
// could be prepared at all.
template <class Client>
void fetchRepeatedly(benchmark::State& state, Client& client, bool opened, uint64_t size) {
    if (!opened || !client.fetch(size)) {
        state.SkipWithError(client.failure().c_str());
        return;
    }
    uint64_t requests = 0;
    std::vector<double> micros;  // each request's time
    const uint64_t switchesBefore = voluntarySwitches();
    for (auto _ : state) {
        const auto begun = std::chrono::steady_clock::now();
        if (!client.fetch(size)) {
            state.SkipWithError(client.failure().c_str());
            break;
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun).count());
        ++requests;
    }
    // Signed: a thread that ended meanwhile takes its count with it.
    const auto switches = static_cast<int64_t>(voluntarySwitches() - switchesBefore);
    if (!micros.empty()) {
        state.counters["switches/request"] = static_cast<double>(switches) / static_cast<double>(requests);
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(requests * size) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace qdbench
