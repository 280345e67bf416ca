// The measuring loop of the HTTP benchmarks: one request an iteration through a client whose
// fetch(expected body bytes) runs one exchange to its end (a connection per request or a kept one
// alike), with the rates "requests/s" and "MB/s" (10^6 bytes) over wall time. Header-only. One
// thread.
#pragma once

#include <cstdint>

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
    for (auto _ : state) {
        if (!client.fetch(size)) {
            state.SkipWithError(client.failure().c_str());
            break;
        }
        ++requests;
    }
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(requests * size) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace qdbench
