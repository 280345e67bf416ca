// A public session as a host uses it, with the public headers and the shared library only, against nginx
// over TLS on loopback as "localhost": the host sends through the session's slot numbers, and the
// library calls the host's response handlers and redirect callback, laid out by hand, through the slots
// the public headers promise (Itanium C++ ABI, x86-64).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <vantor/vantor.h>

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "HostSandbox.h"
#include "HostSlots.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace {

// Thirty seconds, passed to each send slot as the request's timeout in milliseconds.
constexpr uint32_t kDeliveryTimeoutMs = 30000;

// "<code> <status line>" of a response the library handed over.
std::string statusOf(vantor::http::IHttpResponse* response) {
    // Joins the numeric code and the status line with a space, so code 200 with status line "OK"
    // gives "200 OK", the form every expected log line uses.
    return std::to_string(response->code()) + " " + response->responseStatusLine();
}

// ---- a simple handler: onResponseReceived, onFailure ----

class TypeOfHandLaidSimpleHandler : public vantor::http::IHttpSimpleResponseHandler {
public:
    // The class is never instantiated; it exists so typeid names a type derived from the
    // interface, and its empty overrides only make it concrete.
    void onResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override {}
    void onFailure(vantor::types::IResult*) override {}
};

// slots must stay the first member so that it sits where the Itanium ABI puts the vptr; the
// library takes the struct's address as the interface pointer and calls through slots[n] with that
// address as this.
struct HandLaidSimpleHandler {
    const void* const* slots;
    qdtest::CallbackLog heard;
};

// The handlers live on the test's stack, so destruction has nothing to free; under the Itanium ABI
// one virtual destructor fills two entries (complete and deleting), hence the same function twice
// in each table.
void simpleDestructor(HandLaidSimpleHandler*) {}
void simpleResponse(HandLaidSimpleHandler* self, vantor::http::IHttpResponse* response, const void* body,
                    size_t size) {
    // body is not null-terminated, so the string is built from the pointer and the explicit size.
    self->heard.add("response " + statusOf(response) + " [" +
                    std::string(static_cast<const char*>(body), size) + "]");
}
void simpleFailure(HandLaidSimpleHandler* self, vantor::types::IResult* result) {
    self->heard.add("failure " + std::to_string(result->code()) + " " + result->reason());
}

// Under the Itanium ABI a vtable starts with the offset-to-top (0 for a single base) and the
// type_info pointer, then the entries in the order the section comment lists, each taking the
// object first.
const HandLaidTable<4> kSimpleHandlerTable = {
    0,
    &typeid(TypeOfHandLaidSimpleHandler),
    {reinterpret_cast<const void*>(&simpleDestructor), reinterpret_cast<const void*>(&simpleDestructor),
     reinterpret_cast<const void*>(&simpleResponse), reinterpret_cast<const void*>(&simpleFailure)}};

// ---- a stream handler: onResponseHeadersReceived, onResponseBodyDataChunkReceived, onResponseReceived,
// onNoDataResponseReceived, onFailure ----

class TypeOfHandLaidStreamHandler : public vantor::http::IHttpStreamResponseHandler {
public:
    void onResponseHeadersReceived(vantor::http::IHttpResponse*) override {}
    void onResponseBodyDataChunkReceived(const void*, size_t) override {}
    void onResponseReceived(vantor::http::IHttpResponse*) override {}
    void onNoDataResponseReceived(vantor::http::IHttpResponse*, const void*, size_t) override {}
    void onFailure(vantor::types::IResult*) override {}
};

struct HandLaidStreamHandler {
    const void* const* slots;
    qdtest::CallbackLog heard;
    // Each chunk is appended in arrival order, so streamEnd can log the whole body.
    std::string body;  // the chunks, on the download's thread, all of them before the end
};

void streamHandlerDestructor(HandLaidStreamHandler*) {}
void streamHeaders(HandLaidStreamHandler* self, vantor::http::IHttpResponse* response) {
    self->heard.add("headers " + statusOf(response));
}
void streamChunk(HandLaidStreamHandler* self, const void* data, size_t size) {
    self->body.append(static_cast<const char*>(data), size);
}
// After one chunk "hello" this logs "response 200 OK [hello]"; chunks themselves never add a log
// line.
void streamEnd(HandLaidStreamHandler* self, vantor::http::IHttpResponse* response) {
    self->heard.add("response " + statusOf(response) + " [" + self->body + "]");
}
// The body pointer and size are ignored; only the status is logged.
void streamNoData(HandLaidStreamHandler* self, vantor::http::IHttpResponse* response, const void*, size_t) {
    self->heard.add("no data " + statusOf(response));
}
void streamFailure(HandLaidStreamHandler* self, vantor::types::IResult* result) {
    self->heard.add("failure " + std::to_string(result->code()) + " " + result->reason());
}

const HandLaidTable<7> kStreamHandlerTable = {
    0,
    &typeid(TypeOfHandLaidStreamHandler),
    {reinterpret_cast<const void*>(&streamHandlerDestructor),
     reinterpret_cast<const void*>(&streamHandlerDestructor), reinterpret_cast<const void*>(&streamHeaders),
     reinterpret_cast<const void*>(&streamChunk), reinterpret_cast<const void*>(&streamEnd),
     reinterpret_cast<const void*>(&streamNoData), reinterpret_cast<const void*>(&streamFailure)}};

// ---- a redirect callback: shouldFollowRedirect ----

class TypeOfHandLaidRedirectCallback : public vantor::http::IHttpRedirectCallback {
public:
    bool shouldFollowRedirect(uint16_t, const char*) override { return true; }
};

struct HandLaidRedirectCallback {
    const void* const* slots;
    // Every question gets this same answer.
    bool follow;
    qdtest::CallbackLog asked;  // "<status> <location>" of each question
};

void redirectDestructor(HandLaidRedirectCallback*) {}
bool redirectAsked(HandLaidRedirectCallback* self, uint16_t status, const char* location) {
    self->asked.add(std::to_string(status) + " " + location);
    return self->follow;
}

const HandLaidTable<3> kRedirectTable = {
    0,
    &typeid(TypeOfHandLaidRedirectCallback),
    {reinterpret_cast<const void*>(&redirectDestructor), reinterpret_cast<const void*>(&redirectDestructor),
     reinterpret_cast<const void*>(&redirectAsked)}};

// The session's own operations after IRef's: sendSimpleRequest, sendStreamRequest.
enum SessionSlot : size_t {
    // The send slots follow the IRef slots; kSendStreamRequest is the next slot after
    // kSendSimpleRequest.
    kSendSimpleRequest = kFirstOwn,
    kSendStreamRequest,
};

class HostHttpDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing else is set up if the sandbox has no folder.
        ASSERT_FALSE(sandbox_.folder().empty());
        // Proxy variables are removed so that requests to localhost go straight to nginx.
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
            unsetenv(name);
        }
        const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
        // Only the test root is trusted, so nginx's chain of leaf plus intermediate must verify up
        // to it.
        ASSERT_TRUE(qdtest::useAsSystemTrustStore({certs.root.get()}));
        // /moved answers 302 with a Location nginx makes absolute, which is why the expected
        // question is "302 " followed by the full URL of /small.txt.
        server_.addServerDirective("location = /moved { return 302 /small.txt; }");
        // small.txt holds "hello"; on failure nginx's output is printed.
        ASSERT_TRUE(
            server_.start({{"small.txt", "hello"}},
                          qdtest::NginxTls{certs.localhostLeaf.get(), {certs.intermediate.get()}, ""}))
            << server_.process().output();
        // The library is initialized before any session is created, and terminated in TearDown
        // only after the session is released.
        ASSERT_EQ(vantor::auth::initialize({false, false, NULL}), 2000u);
        ASSERT_EQ(vantor::http::createHttpSession(session_), 2000u);
    }
    void TearDown() override {
        // session_ stays NULL if SetUp stopped before creating it.
        if (session_ != NULL) {
            EXPECT_EQ(callSlot<uint32_t>(session_, kRelease), 0u);
        }
        vantor::auth::terminate();
    }

    // A GET of path at nginx; the test ends when it cannot be made.
    vantor::http::IHttpRequest* get(const std::string& path) {
        vantor::http::IHttpRequest* request = NULL;
        EXPECT_EQ(vantor::http::createRequest(request), 2000u);
        // The string is kept in a named local so its buffer stays alive while setAbsoluteUri reads
        // it.
        const std::string address = url(path);
        EXPECT_EQ(request->setAbsoluteUri(address.c_str()), 2000u);
        return request;
    }
    std::string url(const std::string& path) const {
        return "https://localhost:" + std::to_string(server_.port()) + path;
    }
    // Sends request through the session's slot, hands the request back and keeps the handle until
    // the test has heard the outcome.
    template <class Handler>
    void send(size_t slot, vantor::http::IHttpRequest* request, HandLaidRedirectCallback* redirect,
              Handler* handler) {
        vantor::http::IHttpActiveRequest* active = NULL;
        // The redirect struct is cast to the interface type because its first word is its slots
        // pointer; NULL means no callback, and the active handle comes back through the last
        // argument.
        EXPECT_EQ(callSlot<vantor::RCode>(session_, slot, request, kDeliveryTimeoutMs,
                                          reinterpret_cast<vantor::http::IHttpRedirectCallback*>(redirect),
                                          static_cast<void*>(handler), &active),
                  2000u);
        // The host's reference to the request is dropped as soon as it is sent.
        EXPECT_EQ(callSlot<uint32_t>(request, kRelease), 0u);
        // Handles are kept so they outlive delivery; releaseHandles must run before the handlers
        // on the stack go out of scope.
        active_.push_back(active);
    }
    // Aborts every request sent (they have ended: no effect) and releases its handle, through their
    // slots.
    void releaseHandles() {
        for (vantor::http::IHttpActiveRequest* active : active_) {
            ASSERT_NE(active, nullptr);
            // The session's first own slot on an active request is the abort; on a finished
            // request the comment above says it has no effect.
            callSlot<void>(active, kFirstOwn);
            EXPECT_EQ(callSlot<uint32_t>(active, kRelease), 0u);
        }
        // Cleared so the next case starts with no handles.
        active_.clear();
    }

    HostSandbox sandbox_;
    qdtest::NginxProcess server_;
    vantor::http::IHttpSession* session_ = NULL;
    std::vector<vantor::http::IHttpActiveRequest*> active_;
};

TEST_F(HostHttpDeliveryTest, SimpleRequestsAreHeardThroughTheHandlersSlots) {
    const std::string target = url("/small.txt");
    const struct {
        const char* name;
        const char* path;
        // With -1 a callback is still built but NULL is sent, so it is never asked.
        int redirect;  // -1 no callback; 0 or 1 its answer
        std::string heard;
        std::vector<std::string> asked;
    } cases[] = {
        {"a GET", "/small.txt", -1, "response 200 OK [hello]", {}},
        {"a redirect followed", "/moved", 1, "response 200 OK [hello]", {"302 " + target}},
        {"a redirect refused", "/moved", 0, "response 302 Moved Temporarily", {"302 " + target}},
        {"an absent file", "/absent.txt", -1, "response 404 Not Found", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh handler and callback each case, so no log line carries over from an earlier case.
        HandLaidSimpleHandler handler = {kSimpleHandlerTable.slots, {}};
        HandLaidRedirectCallback redirect = {kRedirectTable.slots, c.redirect == 1, {}};
        send(kSendSimpleRequest, get(c.path), c.redirect < 0 ? NULL : &redirect, &handler);
        // Blocks until the handler has logged one line, which is the only sign that delivery is
        // done.
        const std::vector<std::string> heard = handler.heard.waitForLines(1);
        ASSERT_EQ(heard.size(), 1u);
        // Only the prefix is compared: a refused redirect logs "response 302 Moved Temporarily ["
        // followed by nginx's page, and the expected text stops before the bracket.
        EXPECT_EQ(heard[0].substr(0, c.heard.size()), c.heard);
        // Asked on the notification worker before the response was delivered there.
        EXPECT_EQ(redirect.asked.lines(), c.asked);
        // Released inside the loop, while this case's handler and callback are still alive.
        releaseHandles();
    }
}

TEST_F(HostHttpDeliveryTest, StreamRequestsAreHeardThroughTheHandlersSlots) {
    HandLaidStreamHandler found = {kStreamHandlerTable.slots, {}, ""};
    send(kSendStreamRequest, get("/small.txt"), NULL, &found);
    // Exactly two lines are expected, headers then the end with the collected body; chunks add
    // none.
    EXPECT_EQ(found.heard.waitForLines(2),
              (std::vector<std::string>{"headers 200 OK", "response 200 OK [hello]"}));

    HandLaidStreamHandler absent = {kStreamHandlerTable.slots, {}, ""};
    send(kSendStreamRequest, get("/absent.txt"), NULL, &absent);
    // A 404 from nginx reaches only the no-data entry, with no headers or end line.
    EXPECT_EQ(absent.heard.waitForLines(1), std::vector<std::string>{"no data 404 Not Found"});
    // Both handles are released here, before found and absent leave scope.
    releaseHandles();
}

}  // namespace
