/*
 * Checks that a public response built from fifty repeated "X-Seq" headers gives each of eight
 * threads the full list in order when all of them ask for its headers at once. The expected string
 * is built alongside the headers. Each thread's result is compared with it after all threads have
 * joined.
 */
#include "endpoint/http/HttpResponse.h"

#include <gtest/gtest.h>
#include <vantor/types/RefPtr.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace endpoint::http {
namespace {

using vantor::types::RefPtr;

// The values of every "X-Seq" header of headers, in order, joined by ",".
std::string sequenceOf(vantor::http::IHttpHeaders& headers) {
    RefPtr<vantor::types::ICollection<vantor::types::IString>> values;
    // Any code other than 2000 from the lookup yields "none", so a failed lookup shows up as a
    // mismatch in the test's comparison rather than as a crash.
    if (headers.getAllNamedHeaders("X-Seq", values.ref()) != 2000u) {
        return "none";
    }
    std::string joined;
    for (size_t i = 0; i < values->count(); ++i) {
        RefPtr<vantor::types::IString> value;
        if (values->getItem(i, value.ref()) != 2000u) {
            return "unreadable";
        }
        // For values 0, 1 and 2 this yields "0,1,2": no separator goes before the first value.
        joined += (i == 0 ? "" : ",") + std::string(value->c_str());
    }
    return joined;
}

TEST(HttpResponseConcurrency, ThreadsAskingForTheHeadersFirstAllGetThemWhole) {
    constexpr int kThreads = 8;
    constexpr int kHeaders = 50;
    std::string expected;
    comm::http::HttpResponse value;
    value.statusCode = 200;
    for (int i = 0; i < kHeaders; ++i) {
        value.headers.push_back({"X-Seq", QDString(std::to_string(i))});
        expected += (i == 0 ? "" : ",") + std::to_string(i);
    }
    RefPtr<vantor::http::IHttpResponse> response;
    ASSERT_EQ(makeHttpResponse(value, response.ref()), 2000u);

    // All threads start together, so that several ask while the headers are still packed.
    std::atomic<int> ready{0};
    // There is one slot per thread, written only by its own thread and read only after the joins,
    // so no lock is needed.
    std::vector<std::string> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // This is a spin barrier: each thread counts itself in, then yields until all eight
            // have arrived.
            ready.fetch_add(1);
            while (ready.load() < kThreads) {
                std::this_thread::yield();
            }
            RefPtr<vantor::http::IHttpHeaders> headers;
            seen[t] = response->getHeaders(headers.ref()) == 2000u ? sequenceOf(*headers.get()) : "refused";
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], expected) << "thread " << t;
    }
}

}  // namespace
}  // namespace endpoint::http
