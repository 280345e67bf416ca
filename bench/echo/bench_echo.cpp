// Echo round trips over loopback TCP on one event-loop thread, side by side with Boost.Asio:
//
// - JScheduler: the benchmark thread drives a JScheduler; each connection is a pair of JSockets
//   (client and accepted server end, never waiting, TCP_NODELAY) watched by its readiness monitor.
//   The server end echoes what it reads; the client end sends its next message as soon as the whole
//   echo of the last one is back.
// - Asio: the same on an io_context run by the benchmark thread: async_read_some and async_write on
//   the server end, async_write and async_read of the whole message on the client end.
//
// Arguments: connections (1 or 64), each with one message in flight, and the message size (64 B or
// 4 KiB). An iteration lasts until every connection has completed one more round trip on average;
// "round_trips/s" is the rate over the timed loop. Both ends of every connection live in the loop
// under test, so each round trip costs that loop two readiness waits' worth of work.
//
// System calls per round trip: run one case under "strace -c -f" and divide the calls by the
// round trips, which are half the sendto calls: every message is sent in one call by each end.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "bench/support/Arguments.h"
#include "bench/support/ComparisonReporter.h"
#include "sockets/jscheduler/ISocketEvent.h"
#include "sockets/jscheduler/JScheduler.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketAddress.h"

namespace {

namespace asio = boost::asio;
namespace jsched = sockets::jscheduler;
using asio::ip::tcp;

constexpr char kUsage[] =
    "bench_echo [Google Benchmark flags]\n"
    "  Echo round trips over loopback TCP on one event-loop thread, 1 and 64 connections, 64-byte\n"
    "  and 4 KiB messages: JScheduler against Boost.Asio; ends with the ratios of round_trips/s\n"
    "  (JScheduler / Asio).\n";

// The cases: connections, each with one message in flight, and message sizes in bytes.
constexpr int64_t kConnections[] = {1, 64};
constexpr int64_t kMessageBytes[] = {64, 4096};

constexpr uint32_t kPollMs = 20;      // the HTTP session's scheduler
constexpr size_t kMaxMessage = 4096;  // the largest message size measured
constexpr uint32_t kSetupPatienceMs = 10000;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "bench_echo: %s failed\n", what);
        std::abort();
    }
}

void checkResult(const QDResult& result, const char* what) {
    if (result._isQDResultError()) {
        std::fprintf(stderr, "bench_echo: %s failed: %s\n", what, result.getText());
        std::abort();
    }
}

void report(benchmark::State& state, uint64_t roundTrips) {
    state.SetItemsProcessed(static_cast<int64_t>(roundTrips));
    state.counters["round_trips/s"] =
        benchmark::Counter(static_cast<double>(roundTrips), benchmark::Counter::kIsRate);
}

// ---- JScheduler ----

// The server end: echoes what arrives, watching for room when the echo does not fit at once.
class JEchoServer : public jsched::ISocketEvent {
public:
    JEchoServer(jsched::IScheduler& scheduler, jsched::JSocketPtr socket)
        : scheduler_(scheduler), socket_(std::move(socket)) {}

    void start() { checkResult(socket_->monitor(&scheduler_, eRead, this), "server monitor"); }
    void stop() { checkResult(socket_->monitor(&scheduler_, 0, nullptr), "server withdrawal"); }

    void handleSocketEvent(const jsched::JSocketPtr& socket, uint32_t /*events*/) override {
        if (pendingLength_ == 0) {
            uint64_t got = 0;
            const QDResult read = socket->read(buffer_.data(), buffer_.size(), &got);
            if (read.getCode() == QDError::eTimeout) {
                return;
            }
            checkResult(read, "server read");
            pendingStart_ = 0;
            pendingLength_ = got;
        }
        sendPending();
    }

private:
    // Sends what is left of the echo, watching for room only while some of it waits.
    void sendPending() {
        uint64_t written = 0;
        const QDResult sent = socket_->write(buffer_.data() + pendingStart_, pendingLength_, &written);
        if (sent.getCode() != QDError::eTimeout) {
            checkResult(sent, "server write");
        }
        pendingStart_ += written;
        pendingLength_ -= written;
        const bool waiting = pendingLength_ != 0;
        if (waiting != watchingWrite_) {
            checkResult(socket_->monitor(&scheduler_, waiting ? eWrite : eRead, this), "server monitor");
            watchingWrite_ = waiting;
        }
    }

    jsched::IScheduler& scheduler_;
    jsched::JSocketPtr socket_;
    std::array<uint8_t, kMaxMessage> buffer_{};
    uint64_t pendingStart_ = 0;   // first byte of the echo still to send
    uint64_t pendingLength_ = 0;  // bytes of the echo still to send
    bool watchingWrite_ = false;  // watched for room rather than for data
};

// The client end: one message in flight; the next goes out when the whole echo is back.
class JEchoClient : public jsched::ISocketEvent {
public:
    JEchoClient(jsched::IScheduler& scheduler, jsched::JSocketPtr socket, size_t size, uint64_t& roundTrips)
        : scheduler_(scheduler), socket_(std::move(socket)), size_(size), roundTrips_(roundTrips) {}

    void start() {
        checkResult(socket_->monitor(&scheduler_, eRead, this), "client monitor");
        send();
    }
    void stop() { checkResult(socket_->monitor(&scheduler_, 0, nullptr), "client withdrawal"); }

    void handleSocketEvent(const jsched::JSocketPtr& socket, uint32_t /*events*/) override {
        uint64_t got = 0;
        const QDResult read = socket->read(buffer_.data() + received_, size_ - received_, &got);
        if (read.getCode() == QDError::eTimeout) {
            return;
        }
        checkResult(read, "client read");
        received_ += got;
        if (received_ == size_) {
            received_ = 0;
            ++roundTrips_;
            send();
        }
    }

private:
    void send() {
        uint64_t written = 0;
        // An empty socket buffer takes a message of at most 4 KiB whole.
        checkResult(socket_->write(message_.data(), size_, &written), "client write");
        check(written == size_, "whole client write");
    }

    jsched::IScheduler& scheduler_;
    jsched::JSocketPtr socket_;
    size_t size_;
    uint64_t& roundTrips_;
    std::array<uint8_t, kMaxMessage> message_{};
    std::array<uint8_t, kMaxMessage> buffer_{};
    uint64_t received_ = 0;  // bytes of the current echo so far
};

jsched::JSocketPtr echoSocket() {
    auto socket = std::make_shared<jsched::JSocket>();
    checkResult(socket->createIPv4(true), "create");
    return socket;
}

void prepare(jsched::JSocket& socket) {
    socket.setOption(jsched::JSocket::eNoDelay, 1);
    socket.setOption(jsched::JSocket::eIoTimeout, -1);
}

void BM_EchoJScheduler(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1));
    jsched::JScheduler scheduler;
    const jsched::JSocketPtr listener = echoSocket();
    checkResult(listener->bind(jsched::JSocketAddress(htonl(INADDR_LOOPBACK), 0)), "bind");
    checkResult(listener->listen(connections), "listen");
    listener->setOption(jsched::JSocket::eIoTimeout, static_cast<int>(kSetupPatienceMs));

    uint64_t roundTrips = 0;
    std::vector<std::unique_ptr<JEchoServer>> servers;
    std::vector<std::unique_ptr<JEchoClient>> clients;
    for (int index = 0; index < connections; ++index) {
        const jsched::JSocketPtr client = echoSocket();
        checkResult(client->connect(listener->getLocalAddress(), kSetupPatienceMs), "connect");
        const auto server = std::make_shared<jsched::JSocket>();
        checkResult(listener->accept(*server), "accept");
        prepare(*client);
        prepare(*server);
        servers.push_back(std::make_unique<JEchoServer>(scheduler, server));
        clients.push_back(std::make_unique<JEchoClient>(scheduler, client, size, roundTrips));
        servers.back()->start();
        clients.back()->start();
    }

    uint64_t goal = 0;
    for (auto _ : state) {
        goal += static_cast<uint64_t>(connections);
        while (roundTrips < goal) {
            scheduler.runOnce(kPollMs);
        }
    }
    report(state, roundTrips);
    for (size_t index = 0; index < clients.size(); ++index) {
        clients[index]->stop();
        servers[index]->stop();
    }
}

// ---- Boost.Asio ----

class AsioEchoServer {
public:
    explicit AsioEchoServer(tcp::socket socket) : socket_(std::move(socket)) {}

    void start() {
        socket_.async_read_some(
            asio::buffer(buffer_), [this](const boost::system::error_code& error, size_t got) {
                if (error) {
                    return;
                }
                asio::async_write(socket_, asio::buffer(buffer_.data(), got),
                                  [this](const boost::system::error_code& failed, size_t /*sent*/) {
                                      if (!failed) {
                                          start();
                                      }
                                  });
            });
    }
    void stop() { socket_.close(); }

private:
    tcp::socket socket_;
    std::array<uint8_t, kMaxMessage> buffer_{};
};

class AsioEchoClient {
public:
    AsioEchoClient(tcp::socket socket, size_t size, uint64_t& roundTrips)
        : socket_(std::move(socket)), size_(size), roundTrips_(roundTrips) {}

    void start() {
        asio::async_write(socket_, asio::buffer(message_.data(), size_),
                          [this](const boost::system::error_code& error, size_t /*sent*/) {
                              if (error) {
                                  return;
                              }
                              asio::async_read(
                                  socket_, asio::buffer(buffer_.data(), size_),
                                  [this](const boost::system::error_code& failed, size_t /*got*/) {
                                      if (failed) {
                                          return;
                                      }
                                      ++roundTrips_;
                                      start();
                                  });
                          });
    }
    void stop() { socket_.close(); }

private:
    tcp::socket socket_;
    size_t size_;
    uint64_t& roundTrips_;
    std::array<uint8_t, kMaxMessage> message_{};
    std::array<uint8_t, kMaxMessage> buffer_{};
};

void BM_EchoAsio(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    const size_t size = static_cast<size_t>(state.range(1));
    asio::io_context io(1);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    acceptor.listen(connections);

    uint64_t roundTrips = 0;
    std::vector<std::unique_ptr<AsioEchoServer>> servers;
    std::vector<std::unique_ptr<AsioEchoClient>> clients;
    for (int index = 0; index < connections; ++index) {
        tcp::socket client(io);
        client.connect(acceptor.local_endpoint());
        tcp::socket server = acceptor.accept();
        client.set_option(tcp::no_delay(true));
        server.set_option(tcp::no_delay(true));
        servers.push_back(std::make_unique<AsioEchoServer>(std::move(server)));
        clients.push_back(std::make_unique<AsioEchoClient>(std::move(client), size, roundTrips));
        servers.back()->start();
        clients.back()->start();
    }

    uint64_t goal = 0;
    for (auto _ : state) {
        goal += static_cast<uint64_t>(connections);
        while (roundTrips < goal) {
            io.run_one();
        }
    }
    report(state, roundTrips);
    for (size_t index = 0; index < clients.size(); ++index) {
        clients[index]->stop();
        servers[index]->stop();
    }
    // The aborted operations end without starting new ones.
    io.run();
}

void echoArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"connections", "bytes"});
    for (const int64_t connections : kConnections) {
        for (const int64_t bytes : kMessageBytes) {
            benchmark->Args({connections, bytes});
        }
    }
}

BENCHMARK(BM_EchoJScheduler)->Apply(echoArguments);
BENCHMARK(BM_EchoAsio)->Apply(echoArguments);

}  // namespace

int main(int argc, char** argv) {
    if (!qdbench::initialize(&argc, argv, kUsage)) {
        return 1;
    }
    std::vector<qdbench::Comparison> comparisons;
    for (const int64_t connections : kConnections) {
        for (const int64_t bytes : kMessageBytes) {
            const std::string arguments =
                "/connections:" + std::to_string(connections) + "/bytes:" + std::to_string(bytes);
            comparisons.push_back(
                {"BM_EchoJScheduler" + arguments, "BM_EchoAsio" + arguments, "round_trips/s"});
        }
    }
    qdbench::ComparisonReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
