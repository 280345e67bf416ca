/*
 * Stresses LibraryRuntime under contention against recording layers. Two threads each start and
 * stop the library fifteen times, three threads log 300 numbered records each, and two threads
 * poll the three provider holders until the workers finish. It checks that a start answers only
 * 2000 or 2035, that a holder read gives either nothing or a whole provider, and that the listener
 * receives each logger's records in increasing order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "endpoint/auth/HttpAuthProviderHolder.h"
#include "endpoint/http/HttpClientSessionProviderHolder.h"
#include "endpoint/http/HttpSessionProviderHolder.h"
#include "endpoint/sdk/api/LibraryRuntime.h"
#include "endpoint/sdk/api/testing/LibraryRuntimeTestPeer.h"
#include "endpoint/sdk/api/testing/RecordingLibraryLayers.h"
#include "endpoint/sdk/api/testing/RecordingLogListener.h"
#include "endpoint/sdk/api/testing/RuntimeSandbox.h"
#include "qdrt/log/QDLogger.h"

namespace endpoint::sdk::api {
namespace {

// Hosts start and stop the library on two threads while three others log and two read the provider
// holders: starts answer 2000 or 2035, readers see a provider or none, and the listener hears each
// logging thread's records in the order they were logged.
TEST(LibraryRuntimeConcurrency, StartsAndStopsWhileOthersLogAndReadTheHolders) {
    testing::RuntimeSandbox sandbox;
    // Replayed records would come again, out of their order.
    QDLogger::setBufferEnabled(false);
    // The starts and stops here run against recording layers rather than the real ones.
    const LibraryRuntimeTestPeer peer(std::make_shared<testing::RecordingLibraryLayers>());
    testing::RecordingLogListener listener;
    constexpr int kStarters = 2;
    constexpr int kStartsEach = 15;
    constexpr int kLoggers = 3;
    constexpr int kRecordsEach = 300;

    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&done] {
            while (!done.load()) {
                const auto sessions = http::HttpSessionProviderHolder::get();
                const auto clients = http::HttpClientSessionProviderHolder::get();
                const auto authorization = auth::HttpAuthProviderHolder::get();
                // A provider read while another thread empties the holder must still be whole, so
                // its id must be nonzero.
                EXPECT_TRUE(sessions == nullptr || sessions->getObjectId() != 0);
                EXPECT_TRUE(clients == nullptr || clients->getObjectId() != 0);
                EXPECT_TRUE(authorization == nullptr || authorization->getObjectId() != 0);
            }
        });
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < kStarters; ++i) {
        workers.emplace_back([&listener] {
            for (int start = 0; start < kStartsEach; ++start) {
                // The two starters interleave: one start can find the library running and get
                // 2035, and either thread's terminate stops whichever start succeeded.
                const vantor::RCode code = LibraryRuntime::initialize({true, false, &listener});
                EXPECT_TRUE(code == 2000u || code == 2035u) << code;
                LibraryRuntime::terminate();
            }
        });
    }
    for (int i = 0; i < kLoggers; ++i) {
        workers.emplace_back([i] {
            for (int record = 0; record < kRecordsEach; ++record) {
                QDLogger::log(1, nullptr, "order", "%d %d", i, record);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // This is set only after every worker has joined, so the readers keep polling through all the
    // starts and stops.
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    // This leaves the library stopped whichever thread started it last.
    LibraryRuntime::terminate();

    std::map<int, int> last;
    for (const testing::RecordingLogListener::Event& event : listener.events()) {
        int logger = 0;
        int record = 0;
        // Skips records that are not the loggers' own, such as the runtime's, and any message that
        // does not parse into two numbers.
        if (event.tag != "order" || sscanf(event.message.c_str(), "%d %d", &logger, &record) != 2) {
            continue;
        }
        const auto previous = last.find(logger);
        // The check is strict: a record seen twice or out of order fails. For example, logger 1
        // giving 5 and then 4 fails here.
        EXPECT_TRUE(previous == last.end() || previous->second < record) << event.message;
        last[logger] = record;
    }
}

}  // namespace
}  // namespace endpoint::sdk::api
