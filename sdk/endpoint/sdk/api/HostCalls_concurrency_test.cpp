// The host's door against the stop's close on another thread: an outcome an adapter takes inside the
// door is told, through whatever nested call tells it, or left to the stop, never lost between the two;
// a call nested in a host's call passes while a stop waits for that call, but not on the thread that
// shut the door itself; and what a run made never passes the door of a later run.
#include <gtest/gtest.h>
#include <vantor/auth/IHttpTokenConsumer.h>
#include <vantor/auth/IOAuthRevokeHandler.h>
#include <vantor/http/IHttpContentStream.h>
#include <vantor/http/IHttpRedirectCallback.h>
#include <vantor/http/IHttpSimpleResponseHandler.h>
#include <vantor/http/IHttpStreamResponseHandler.h>
#include <vantor/logging/ILogEventListener.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "comm/http/HttpResponse.h"
#include "endpoint/auth/HttpTokenConsumerAdapter.h"
#include "endpoint/auth/OAuthRevokeHandlerAdapter.h"
#include "endpoint/http/HttpBodyReader.h"
#include "endpoint/http/HttpRedirectCallbackAdapter.h"
#include "endpoint/http/HttpSimpleResponseHandlerAdapter.h"
#include "endpoint/http/HttpStreamResponseHandlerAdapter.h"
#include "endpoint/sdk/api/HostCalls.h"
#include "endpoint/sdk/api/log/LogEventListenerTask.h"
#include "qdrt/core/QDResultMacros.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::sdk::api {
namespace {

// Races a row runs, the close starting after each of these offsets in turn (busy turns after the start
// line) so that the races sweep the span of the outcome's calls rather than bunch at one point of it.
constexpr int kRaces = 200;
constexpr int kOffsets = 50;
constexpr int kTurnsPerOffset = 40;

// Every kind of host object the library calls, counting the calls.
class CountingHost : public vantor::http::IHttpSimpleResponseHandler,
                     public vantor::http::IHttpStreamResponseHandler,
                     public vantor::auth::IHttpTokenConsumer,
                     public vantor::auth::IOAuthRevokeHandler,
                     public vantor::http::IHttpRedirectCallback,
                     public vantor::http::IHttpContentStream,
                     public vantor::logging::ILogEventListener {
public:
    void onResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override { ++calls; }
    void onFailure(vantor::types::IResult*) override { ++calls; }
    void onResponseHeadersReceived(vantor::http::IHttpResponse*) override { ++calls; }
    void onResponseBodyDataChunkReceived(const void*, size_t) override { ++calls; }
    void onResponseReceived(vantor::http::IHttpResponse*) override { ++calls; }
    void onNoDataResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override { ++calls; }
    void acceptTokenAgent(vantor::auth::IHttpTokenAgent*) override { ++calls; }
    void authorizationFailed(vantor::types::IResult*) override { ++calls; }
    void onRevokeReceived() override { ++calls; }
    void onRevokeFailure(vantor::types::IResult*) override { ++calls; }
    bool shouldFollowRedirect(uint16_t, const char*) override { return ++calls > 0; }
    bool hasFixedSize() override { return ++calls < 0; }
    uint64_t totalSize() override { return 0; }
    vantor::RCode getDataChunk(size_t, void*, size_t& filled) override {
        ++calls;
        filled = 0;
        return vantor::kRCodeEnd;
    }
    vantor::RCode rewind() override {
        ++calls;
        return vantor::kRCodeSuccess;
    }
    void onLog(vantor::logging::ILogEvent*) override { ++calls; }

    std::atomic<int> calls{0};
};

// Two threads leave it together, so that each race starts with both sides at the line.
class StartLine {
public:
    void arrive() {
        ++arrived_;
        while (arrived_.load() < 2) {
            std::this_thread::yield();
        }
    }

private:
    std::atomic<int> arrived_{0};
};

QDResult failure() {
    return QDResult(QDError::eTimeout, "late", QD_LOCATION);
}

comm::http::HttpResponse okResponse() {
    comm::http::HttpResponse response;
    response.statusCode = 200;
    response.statusText = "OK";
    return response;
}

// One accepted operation of an adapter over a host, and the call that tells its own outcome.
struct Operation {
    std::shared_ptr<AcceptedOperation> accepted;
    std::function<void()> tell;
};

// Makes an Operation of an Adapter over the host as a Handler, told by tell.
template <class Adapter, class Handler>
std::function<Operation(CountingHost&)> operationOf(std::function<QDResult(Adapter&)> tell) {
    return [tell](CountingHost& host) {
        auto adapter = std::make_shared<Adapter>(static_cast<Handler*>(&host));
        return Operation{adapter, [adapter, tell] { static_cast<void>(tell(*adapter)); }};
    };
}

// An adapter's outcome told on one thread while the stop's close runs on another: the host heard it
// once, or it was left to the stop (the stop would tell it, and refuse answers true); never taken and
// untold. Every adapter, each of its outcomes; the failures are told through a second call into the door.
TEST(HostCallsConcurrency, AnOutcomeTakenInsideTheDoorIsToldOrLeftToTheStop) {
    using Simple = http::HttpSimpleResponseHandlerAdapter;
    using SimpleHandler = vantor::http::IHttpSimpleResponseHandler;
    using Stream = http::HttpStreamResponseHandlerAdapter;
    using StreamHandler = vantor::http::IHttpStreamResponseHandler;
    using Token = auth::HttpTokenConsumerAdapter;
    using Revoke = auth::OAuthRevokeHandlerAdapter;
    static const QDMemBlock noBody;
    const struct {
        const char* name;
        std::function<Operation(CountingHost&)> make;
    } cases[] = {
        {"simple response", operationOf<Simple, SimpleHandler>(
                                [](Simple& a) { return a.onExchangeSuccess(okResponse(), noBody); })},
        {"simple failure",
         operationOf<Simple, SimpleHandler>([](Simple& a) { return a.handleFailure(failure()); })},
        {"stream end", operationOf<Stream, StreamHandler>([](Stream& a) { return a.onDownloadSuccess(); })},
        {"stream response not streamed", operationOf<Stream, StreamHandler>([](Stream& a) {
             return a.onDownloadRefused(okResponse(), noBody);
         })},
        {"stream failure",
         operationOf<Stream, StreamHandler>([](Stream& a) { return a.handleFailure(failure()); })},
        {"token agent", operationOf<Token, vantor::auth::IHttpTokenConsumer>(
                            [](Token& a) { return a.acceptToken(nullptr); })},
        {"token failure", operationOf<Token, vantor::auth::IHttpTokenConsumer>(
                              [](Token& a) { return a.tokenFailure(failure()); })},
        {"revoke received", operationOf<Revoke, vantor::auth::IOAuthRevokeHandler>(
                                [](Revoke& a) { return a.onRevokeReceived(); })},
        {"revoke failure", operationOf<Revoke, vantor::auth::IOAuthRevokeHandler>(
                               [](Revoke& a) { return a.onRevokeFailure(failure()); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int lost = 0;
        for (int race = 0; race < kRaces; ++race) {
            HostCalls::open();
            CountingHost host;
            const Operation operation = c.make(host);
            StartLine line;
            std::thread teller([&] {
                line.arrive();
                operation.tell();
            });
            line.arrive();
            std::atomic<int> turns{0};
            while (turns.fetch_add(1) < race % kOffsets * kTurnsPerOffset) {
            }
            HostCalls::close();
            teller.join();
            const int heard = host.calls.load();
            const bool leftToTheStop = operation.accepted->refuse();
            EXPECT_LE(heard, 1);
            if (heard == 0 && !leftToTheStop) {
                ++lost;
            }
            EXPECT_FALSE(heard == 1 && leftToTheStop);
        }
        EXPECT_EQ(lost, 0) << "of " << kRaces << " races";
    }
    HostCalls::open();
}

enum class Closer { kAnotherThread, kTheCallerItself };

// A thread inside a host's call makes another call into the host (nested() answers whether it reached
// the host) once the door is shut: by another thread, whose close then waits for the outer call, or by
// the caller itself from inside the call, as a host that calls terminate from a callback.
bool nestedAfterTheClose(Closer closer, const std::function<bool()>& nested) {
    HostCalls::open();
    std::atomic<bool> inside{false};
    std::atomic<bool> shut{false};
    bool reached = false;
    std::thread caller([&] {
        HostCalls::run([&] {
            if (closer == Closer::kTheCallerItself) {
                HostCalls::close();
            } else {
                inside = true;
                while (!shut.load()) {
                    std::this_thread::yield();
                }
            }
            reached = nested();
        });
    });
    std::thread closing;
    if (closer == Closer::kAnotherThread) {
        while (!inside.load()) {
            std::this_thread::yield();
        }
        closing = std::thread([] { HostCalls::close(); });
        // A call from here is turned away once the door is shut; the closer then waits for the caller.
        while (HostCalls::run([] {})) {
            std::this_thread::yield();
        }
        shut = true;
    }
    caller.join();
    if (closing.joinable()) {
        closing.join();
    }
    HostCalls::open();
    return reached;
}

TEST(HostCallsConcurrency, ACallNestedInAHostsCallPassesWhileTheStopWaitsForItButNotAfterItsOwnClose) {
    // Each makes one nested call into a host that counts it, in the door of the moment.
    const struct {
        const char* name;
        std::function<void(CountingHost&)> call;
    } nested[] = {
        {"a host's call", [](CountingHost& host) { HostCalls::run([&] { ++host.calls; }); }},
        {"a source asked on the host's thread",
         [](CountingHost& host) { HostCalls::runUnwaited([&] { ++host.calls; }); }},
        {"a log record",
         [](CountingHost& host) {
             // The listener is the host's, never deleted by the library.
             log::LogEventListenerTask task(
                 std::shared_ptr<vantor::logging::ILogEventListener>(&host, [](auto*) {}), {},
                 std::make_shared<std::atomic<bool>>(false));
             static_cast<void>(task.run(nullptr));
         }},
        {"a redirect callback",
         [](CountingHost& host) {
             http::HttpRedirectCallbackAdapter adapter(&host);
             static_cast<void>(adapter.shouldFollowRedirect(302, QDString("https://localhost/b")));
         }},
        {"a request body read",
         [](CountingHost& host) {
             http::HttpBodyReader reader(&host);
             QDMemBlock chunk;
             static_cast<void>(reader.getBodyChunk(4, chunk));
         }},
        {"a revoke's failure",
         [](CountingHost& host) {
             auth::OAuthRevokeHandlerAdapter adapter(&host);
             static_cast<void>(adapter.onRevokeFailure(failure()));
         }},
        {"a request's failure",
         [](CountingHost& host) {
             http::HttpSimpleResponseHandlerAdapter adapter(
                 static_cast<vantor::http::IHttpSimpleResponseHandler*>(&host));
             static_cast<void>(adapter.handleFailure(failure()));
         }},
    };
    for (const auto& n : nested) {
        for (const Closer closer : {Closer::kAnotherThread, Closer::kTheCallerItself}) {
            const bool byAnother = closer == Closer::kAnotherThread;
            SCOPED_TRACE(std::string(n.name) +
                         (byAnother ? ", door shut by another thread" : ", door shut by the caller itself"));
            CountingHost host;
            const bool reached = nestedAfterTheClose(closer, [&] {
                n.call(host);
                return host.calls.load() > 0;
            });
            // Another thread's close returns only after this call; the caller's own has returned.
            EXPECT_EQ(reached, byAnother);
        }
    }
}

// Makes, in the run of the moment, a Made over the host as a Handler, and answers the call of call on it.
template <class Made, class Handler>
std::function<std::function<void()>(CountingHost&)> callOf(std::function<void(Made&)> call) {
    return [call](CountingHost& host) {
        auto made = std::make_shared<Made>(static_cast<Handler*>(&host));
        return std::function<void()>([made, call] { call(*made); });
    };
}

// What a run made (a request body's reader, a request's, token request's or revoke's handler adapter, a
// redirect callback's) calls the host only through that run's door: a thread the run's stop did not wait
// for (an upload's retriever, another session's worker when the host stopped the library from a callback)
// is turned away once a later start opened a new door, while what the later run made passes it.
TEST(HostCallsConcurrency, WhatARunMadeNeverPassesALaterRunsDoor) {
    using Reader = http::HttpBodyReader;
    using Stream = vantor::http::IHttpContentStream;
    using Simple = http::HttpSimpleResponseHandlerAdapter;
    using SimpleHandler = vantor::http::IHttpSimpleResponseHandler;
    using Streamed = http::HttpStreamResponseHandlerAdapter;
    using StreamedHandler = vantor::http::IHttpStreamResponseHandler;
    using Token = auth::HttpTokenConsumerAdapter;
    using Revoke = auth::OAuthRevokeHandlerAdapter;
    using Redirect = http::HttpRedirectCallbackAdapter;
    static const QDMemBlock noBody;
    static const QDMemBlock someBody("body", 4);
    const struct {
        const char* name;
        std::function<std::function<void()>(CountingHost&)> make;
    } cases[] = {
        {"a request body's chunk", callOf<Reader, Stream>([](Reader& reader) {
             QDMemBlock chunk;
             static_cast<void>(reader.getBodyChunk(4, chunk));
         })},
        {"a request body's size", callOf<Reader, Stream>([](Reader& reader) {
             uint64_t size = 0;
             static_cast<void>(reader.getTotalSize(size));
         })},
        {"a request body's rewind",
         callOf<Reader, Stream>([](Reader& reader) { static_cast<void>(reader.rewind()); })},
        {"a request's response", callOf<Simple, SimpleHandler>([](Simple& adapter) {
             static_cast<void>(adapter.onExchangeSuccess(okResponse(), noBody));
         })},
        {"a request's failure", callOf<Simple, SimpleHandler>([](Simple& adapter) {
             static_cast<void>(adapter.handleFailure(failure()));
         })},
        {"a stream's headers and chunk", callOf<Streamed, StreamedHandler>([](Streamed& adapter) {
             static_cast<void>(adapter.onResponseHeaders(okResponse()));
             static_cast<void>(adapter.onBodyChunk(someBody));
         })},
        {"a stream's failure", callOf<Streamed, StreamedHandler>([](Streamed& adapter) {
             static_cast<void>(adapter.handleFailure(failure()));
         })},
        {"a token request's failure", callOf<Token, vantor::auth::IHttpTokenConsumer>([](Token& adapter) {
             static_cast<void>(adapter.tokenFailure(failure()));
         })},
        {"a revoke's failure", callOf<Revoke, vantor::auth::IOAuthRevokeHandler>([](Revoke& adapter) {
             static_cast<void>(adapter.onRevokeFailure(failure()));
         })},
        {"a redirect callback", callOf<Redirect, vantor::http::IHttpRedirectCallback>([](Redirect& adapter) {
             static_cast<void>(adapter.shouldFollowRedirect(302, QDString("https://localhost/b")));
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostCalls::open();
        CountingHost earlierHost;
        const std::function<void()> earlier = c.make(earlierHost);
        HostCalls::close();
        HostCalls::open();
        CountingHost laterHost;
        const std::function<void()> later = c.make(laterHost);
        std::thread libraryThread([&] {
            earlier();
            later();
        });
        libraryThread.join();
        EXPECT_EQ(earlierHost.calls.load(), 0);
        EXPECT_GT(laterHost.calls.load(), 0);
    }
}

}  // namespace
}  // namespace endpoint::sdk::api
