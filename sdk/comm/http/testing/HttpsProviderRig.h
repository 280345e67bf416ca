// Test helper: a session of this layer on a network instance whose HTTPS socket provider reaches
// "server.test" at a chosen port of a loopback address (the name answered by a scripted resolver),
// and the "https" I/O provider factory's exchange providers for it. The session's scheduler runs on
// the rig's fake clock. Made in a test's set-up (open) and taken down in its tear-down (close, or
// destruction), which shuts the session down first. For test programs only; one owning thread.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "comm/http/HttpRequest.h"
#include "comm/http/HttpSession.h"
#include "comm/http/HttpSessionExternal.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/IHttpExchangeProvider.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace comm::http {

class HttpsProviderRig {
public:
    // The name the servers are reached by.
    static constexpr char kServerName[] = "server.test";

    HttpsProviderRig() = default;
    ~HttpsProviderRig() { close(); }
    HttpsProviderRig(const HttpsProviderRig&) = delete;
    HttpsProviderRig& operator=(const HttpsProviderRig&) = delete;

    // Opens the instance with the TLS given and starts the session on it; a failure is a failed
    // test assertion.
    void open(sockets::jinet::testing::JTlsInetInstance::Tls tls =
                  sockets::jinet::testing::JTlsInetInstance::Tls::eReal) {
        ASSERT_EQ(inet_.open(tls).getCode(), QDError::eNoError);
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        session_ = std::make_shared<HttpSession>();
        ASSERT_EQ(session_->start(static_cast<uint32_t>(inet_.id())).getCode(), QDError::eNoError);
        handle_ = std::make_shared<HttpSessionExternal>(session_);
    }
    // Shuts the session down (from the test's thread, once the notifications handed over ran) and
    // closes the instance; repeats do nothing.
    void close() {
        handle_.reset();
        session_.reset();
        inet_.close();
    }

    // The instance's HTTPS connections go to port from now on, at an address of the loopback network
    // (its dotted text; 127.0.0.1 unless given); once.
    void directTo(uint16_t port, const std::string& address = "127.0.0.1") {
        port_ = port;
        address_ = address;
        resolver_.answer({{AF_INET, address_.c_str()}});
        ASSERT_EQ(inet_.installHttpsProviders(&https_, port_).getCode(), QDError::eNoError);
    }
    io::ffo::CFFOAddressSet servers() const { return HttpSessionRig::serversOf(kServerName, port_); }
    // An exchange provider for the servers; empty (with a failed assertion) when none is made.
    IHttpExchangeProviderPtr makeProvider() {
        IHttpExchangeProviderPtr provider;
        EXPECT_EQ(HttpsIoProviderFactory().createExchangeProvider(handle_, servers(), provider).getCode(),
                  QDError::eNoError);
        return provider;
    }
    // A GET of uri to the servers.
    static HttpRequest get(const char* uri) {
        HttpRequest request;
        request.host = kServerName;
        request.uri = uri;
        return request;
    }

    // Waits until the tasks posted to the session's scheduler so far have run.
    ::testing::AssertionResult settle() {
        return sockets::jscheduler::runOnScheduler(HttpSessionTestPeer::schedulerId(*session_),
                                                   [](sockets::jscheduler::IScheduler*) {});
    }
    // Moves the session's clock by ms once the tasks posted to its scheduler so far have run (the
    // agents' kickoffs among them), and waits until what became due has run.
    ::testing::AssertionResult advance(uint64_t ms) {
        const ::testing::AssertionResult settled = settle();
        return settled ? sessionRig_.advance(*session_, ms) : settled;
    }

    HttpSession& session() { return *session_; }
    // The caller's handle; empty once the session is shut down by close.
    std::shared_ptr<HttpSessionExternal>& handle() { return handle_; }

private:
    HttpSessionRig sessionRig_;  // the scheduler registry; outlives the session
    std::string address_;        // the text the resolver answers with, once directed
    sockets::jscheduler::JScriptedResolver resolver_;
    sockets::jinet::JInetProtocolHttps https_;  // the spec compiler of the instance's HTTPS connections
    sockets::jinet::testing::JTlsInetInstance inet_;
    uint16_t port_ = 443;  // where the servers are reached
    HttpSessionPtr session_;
    std::shared_ptr<HttpSessionExternal> handle_;
};

}  // namespace comm::http
