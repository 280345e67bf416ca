// The measuring loop of the HTTP benchmarks: one request an iteration through a client whose
// fetch(expected body bytes) runs one exchange to its end (a connection per request or a kept one
// alike), with the rates "requests/s" and "MB/s" (10^6 bytes) over wall time and the median and
// 99th percentile of the requests' times ("p50_us", "p99_us"). Header-only. One thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace qdbench {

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
    if (!micros.empty()) {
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
