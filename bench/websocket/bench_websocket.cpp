// WebSocket framing in memory, this library side by side with Boost.Beast's client in the same run:
//
// - Parse: unmasked binary server frames of 125 B, 4 KiB and 64 KiB, 64 MiB of payload in all, read
//   as one byte stream with 64 KiB reads. Engine: a JWebSocketInputStreamDriver over a lower filter
//   that hands out the frames from memory, loaded into it outside the timing. Beast: a client
//   websocket::stream over beast::test::stream (handshake done once with a server-role stream,
//   binary, no deflate), reading with read_some the same bytes, appended to its test stream outside
//   the timing.
// - Compose: one masked binary frame of the size per iteration. Engine: composeDataFrame into a
//   reused store, a fresh key each frame from the crypto library's generator through the key pool.
//   Beast: the client's write of the same payload to its test stream (one frame per write, the
//   peer's input area cleared after each write). memcpy of the payload is the bound.
//
// "MB/s" is payload bytes (10^6) per second of wall time. The run ends with the medians' ratios: the
// engine against Beast for every size, and composing against memcpy.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemStore.h"
#include "sockets/jinet/websocket/JWebSocketFrameComposer.h"
#include "sockets/jinet/websocket/JWebSocketFrameHeader.h"
#include "sockets/jinet/websocket/JWebSocketInputStreamDriver.h"
#include "sockets/jinet/websocket/JWebSocketRandomDataGenerator.h"
#include "sockets/jinet/websocket/JWebSocketRandomPool.h"
#include "sockets/jinet/websocket/testing/JRecordingKeepAliveAgent.h"
#include "sockets/jinet/websocket/testing/JRecordingShutdownHandler.h"
#include "sockets/jinet/websocket/testing/JWebSocketTestFrames.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace jinet = sockets::jinet;

constexpr char kUsage[] =
    "bench_websocket [Google Benchmark flags]\n"
    "  WebSocket framing in memory: parsing server frames through the input stream driver and composing\n"
    "  masked frames, of 125 B, 4 KiB and 64 KiB, against Boost.Beast's client; memcpy bounds composing.\n"
    "  Runs 5 repetitions unless --benchmark_repetitions says otherwise; ends with the medians' ratios\n"
    "  (engine / Beast, engine / memcpy).\n";

constexpr uint64_t kParseVolume = 64 * 1024 * 1024;  // payload bytes parsed per iteration
constexpr size_t kReadSize = 64 * 1024;              // every read's buffer
constexpr int kDefaultRepetitions = 5;

struct FrameSize {
    const char* label;  // "125B", "4KiB", "64KiB"
    size_t bytes;       // payload of one frame
};

const FrameSize kSizes[] = {{"125B", 125}, {"4KiB", 4096}, {"64KiB", 65536}};

// The server's frames for one parse iteration: whole frames of the size up to kParseVolume.
std::vector<uint8_t> wireOf(const FrameSize& size, uint64_t& payload) {
    const std::vector<uint8_t> one =
        jinet::testing::serverFrame(jinet::testing::kFinBinary, std::vector<uint8_t>(size.bytes, 0x61));
    const uint64_t count = kParseVolume / size.bytes;
    std::vector<uint8_t> wire;
    wire.reserve(one.size() * count);
    for (uint64_t i = 0; i < count; ++i) {
        wire.insert(wire.end(), one.begin(), one.end());
    }
    payload = count * size.bytes;
    return wire;
}

void reportBytes(benchmark::State& state, uint64_t bytes) {
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
}

// ---- Engine ----

// The layer below the driver: holds a copy of the bytes loaded, as Beast's test stream holds what is
// appended to it, hands them out, then answers 2024.
class MemoryLowerFilter : public sockets::jscheduler::JSocketFilter {
public:
    void load(const std::vector<uint8_t>& bytes) {
        _bytes.assign(bytes.begin(), bytes.end());
        _position = 0;
    }
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override {
        const uint64_t count = std::min<uint64_t>(length, _bytes.size() - _position);
        *got = count;
        if (count == 0) {
            return QDError::eTimeout;
        }
        std::memcpy(buffer, _bytes.data() + _position, count);
        _position += count;
        return QDError::eNoError;
    }
    QDResult write(const uint8_t* /*data*/, uint64_t /*length*/, uint64_t* written) override {
        *written = 0;
        return QDError::eTimeout;
    }
    QDResult flush() override { return QDNetworkStatus::eFlushAll; }
    QDResultCode hasPendingOutput() override { return QDStatus::eNo; }

private:
    std::vector<uint8_t> _bytes;  // the bytes loaded
    size_t _position = 0;         // of the next byte to hand out
};

void BM_ParseEngine(benchmark::State& state, const FrameSize& size) {
    uint64_t payload = 0;
    const std::vector<uint8_t> wire = wireOf(size, payload);
    auto lower = std::make_shared<MemoryLowerFilter>();
    jinet::IWebSocketInputDriverPtr driver;
    const QDResult created = jinet::JWebSocketInputStreamDriver::create(
        true, std::make_shared<jinet::testing::JRecordingKeepAliveAgent>(),
        std::make_shared<jinet::testing::JRecordingShutdownHandler>(), driver);
    if (created._isQDResultError()) {
        state.SkipWithError(created.getText());
        return;
    }
    driver->setNext(lower);
    std::vector<uint8_t> buffer(kReadSize);
    uint64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lower->load(wire);
        state.ResumeTiming();
        uint64_t got = 0;
        uint64_t read = 0;
        QDResult result;
        while (!(result = driver->read(buffer.data(), buffer.size(), &got))._isQDResultError()) {
            read += got;
        }
        if (result.getCode() != QDError::eTimeout || read != payload) {
            state.SkipWithError(("read " + std::to_string(read) + " bytes, " + result.getText()).c_str());
            break;
        }
        total += read;
    }
    reportBytes(state, total);
}

void BM_ComposeEngine(benchmark::State& state, const FrameSize& size) {
    jinet::JWebSocketRandomDataFunction random;
    const QDResult pooled = jinet::makeWebSocketRandomPool(jinet::generateWebSocketRandomData, random);
    if (pooled._isQDResultError()) {
        state.SkipWithError(pooled.getText());
        return;
    }
    jinet::JWebSocketFrameComposer composer(true, random);
    const std::vector<uint8_t> payload(size.bytes, 0x61);
    QDMemStore frame;
    uint64_t total = 0;
    for (auto _ : state) {
        const QDResult composed = composer.composeDataFrame(payload.data(), payload.size(), true, frame);
        if (composed._isQDResultError()) {
            state.SkipWithError(composed.getText());
            break;
        }
        benchmark::DoNotOptimize(frame.getData());
        total += payload.size();
    }
    reportBytes(state, total);
}

// ---- Beast ----

// A client websocket stream over a test stream, connected to a server-role stream and past the
// handshake.
class BeastPair {
public:
    BeastPair() : _client(_ioc), _server(_ioc) {
        _client.next_layer().connect(_server.next_layer());
        _client.binary(true);
        _client.auto_fragment(false);
        beast::error_code accepted;
        beast::error_code handshaken;
        _server.async_accept([&](beast::error_code ec) { accepted = ec; });
        _client.async_handshake("localhost", "/", [&](beast::error_code ec) { handshaken = ec; });
        _ioc.run();
        _failure = handshaken ? handshaken.message() : accepted ? accepted.message() : std::string();
    }

    const std::string& failure() const { return _failure; }
    beast::websocket::stream<beast::test::stream>& client() { return _client; }
    beast::test::stream& serverInput() { return _server.next_layer(); }

private:
    net::io_context _ioc;
    beast::websocket::stream<beast::test::stream> _client;
    beast::websocket::stream<beast::test::stream> _server;
    std::string _failure;  // why the handshake failed; empty when it did not
};

void BM_ParseBeast(benchmark::State& state, const FrameSize& size) {
    uint64_t payload = 0;
    const std::vector<uint8_t> wire = wireOf(size, payload);
    BeastPair pair;
    if (!pair.failure().empty()) {
        state.SkipWithError(pair.failure().c_str());
        return;
    }
    std::vector<uint8_t> buffer(kReadSize);
    uint64_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pair.client().next_layer().append(
            beast::string_view(reinterpret_cast<const char*>(wire.data()), wire.size()));
        state.ResumeTiming();
        uint64_t read = 0;
        beast::error_code ec;
        while (read < payload && !ec) {
            read += pair.client().read_some(net::buffer(buffer.data(), buffer.size()), ec);
        }
        if (ec) {
            state.SkipWithError(ec.message().c_str());
            break;
        }
        total += read;
    }
    reportBytes(state, total);
}

void BM_ComposeBeast(benchmark::State& state, const FrameSize& size) {
    BeastPair pair;
    if (!pair.failure().empty()) {
        state.SkipWithError(pair.failure().c_str());
        return;
    }
    const std::vector<uint8_t> payload(size.bytes, 0x61);
    uint64_t total = 0;
    for (auto _ : state) {
        beast::error_code ec;
        pair.client().write(net::buffer(payload.data(), payload.size()), ec);
        if (ec) {
            state.SkipWithError(ec.message().c_str());
            break;
        }
        pair.serverInput().clear();
        total += payload.size();
    }
    reportBytes(state, total);
}

void BM_ComposeMemcpy(benchmark::State& state, const FrameSize& size) {
    const std::vector<uint8_t> payload(size.bytes, 0x61);
    std::vector<uint8_t> target(size.bytes + jinet::kMaxFrameHeaderSize);
    uint64_t total = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), payload.data(), payload.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        total += payload.size();
    }
    reportBytes(state, total);
}

}  // namespace

int main(int argc, char** argv) {
    const bool repetitionsGiven = qdbench::hasFlag(argc, argv, "benchmark_repetitions");
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    std::vector<qdbench::Comparison> comparisons;
    for (const FrameSize& size : kSizes) {
        const std::string label = std::string("/") + size.label;
        for (benchmark::internal::Benchmark* registered : {
                 benchmark::RegisterBenchmark(("BM_ParseEngine" + label).c_str(), BM_ParseEngine, size),
                 benchmark::RegisterBenchmark(("BM_ParseBeast" + label).c_str(), BM_ParseBeast, size),
                 benchmark::RegisterBenchmark(("BM_ComposeEngine" + label).c_str(), BM_ComposeEngine, size),
                 benchmark::RegisterBenchmark(("BM_ComposeBeast" + label).c_str(), BM_ComposeBeast, size),
                 benchmark::RegisterBenchmark(("BM_ComposeMemcpy" + label).c_str(), BM_ComposeMemcpy, size),
             }) {
            registered->UseRealTime();
            // A benchmark's own count would override the flag's.
            if (!repetitionsGiven) {
                registered->Repetitions(kDefaultRepetitions);
            }
        }
        const std::string measured = label + "/real_time";
        comparisons.push_back({"BM_ParseEngine" + measured, "BM_ParseBeast" + measured, "MB/s"});
        comparisons.push_back({"BM_ComposeEngine" + measured, "BM_ComposeBeast" + measured, "MB/s"});
        comparisons.push_back({"BM_ComposeEngine" + measured, "BM_ComposeMemcpy" + measured, "MB/s"});
    }
    qdbench::ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
