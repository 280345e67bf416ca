// Test helper: the shared client session over the shared HTTP session, the "https" I/O provider
// factory and a network instance whose HTTPS connections reach every name on 127.0.0.1 (or another
// loopback address) at one port, whatever port an address names, or at the port each address names. open in a
// test's set-up, startOn once the peer has its port; close (or the destructor) terminates the sessions, then
// the instance, then the scheduler registry. Test code only; the test's thread.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "comm/http/HttpSessionProvider.h"
#include "comm/http/HttpsIoProviderFactory.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/httpclient/HttpClientSessionProvider.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jinet/connect/testing/JTlsInetInstance.h"
#include "sockets/jinet/protocol/JInetProtocolHttps.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"

namespace qdtest {

class SharedClientSessionRig {
public:
    SharedClientSessionRig() = default;
    ~SharedClientSessionRig() { close(); }
    SharedClientSessionRig(const SharedClientSessionRig&) = delete;
    SharedClientSessionRig& operator=(const SharedClientSessionRig&) = delete;

    // Opens the instance, answers every name with 127.0.0.1 and registers the "https" factory; a
    // fatal failure when the instance does not open.
    void open() {
        ASSERT_EQ(inet_.open().getCode(), QDError::eNoError);
        resolver_.answer({{AF_INET, "127.0.0.1"}});
        comm::http::HttpSessionProvider::registerIoProviderFactory(
            QDString("https"), std::make_shared<comm::http::HttpsIoProviderFactory>());
    }
    // Sends HTTPS connections to port (0: the port each address names), at address when given (its
    // dotted text), and starts the shared sessions on the instance; client() is the shared client
    // session afterwards. A fatal failure when a step fails.
    void startOn(uint16_t port, const std::string& address = "") {
        if (!address.empty()) {
            address_ = address;
            resolver_.answer({{AF_INET, address_.c_str()}});
        }
        ASSERT_EQ(inet_.installHttpsProviders(&https_, port).getCode(), QDError::eNoError);
        ASSERT_EQ(comm::http::HttpSessionProvider::initialize(static_cast<uint32_t>(inet_.id())).getCode(),
                  QDError::eNoError);
        ASSERT_EQ(comm::httpclient::HttpClientSessionProvider::initialize().getCode(), QDError::eNoError);
        ASSERT_EQ(comm::httpclient::HttpClientSessionProvider().getSharedClientSession(client_).getCode(),
                  QDError::eNoError);
        ASSERT_NE(client_, nullptr);
    }
    // Drops the client session and terminates both shared sessions and the instance; repeats do nothing.
    void close() {
        client_.reset();
        comm::httpclient::HttpClientSessionProvider::terminate();
        comm::http::HttpSessionProvider::terminate();
        inet_.close();
    }

    const comm::httpclient::IHttpClientSessionPtr& client() const { return client_; }

private:
    comm::http::HttpSessionRig sessionRig_;  // the scheduler registry; outlives the sessions
    std::string address_;                    // the text the resolver answers with, when not 127.0.0.1
    sockets::jscheduler::JScriptedResolver resolver_;
    sockets::jinet::JInetProtocolHttps https_;  // the spec compiler of the instance's HTTPS connections
    sockets::jinet::testing::JTlsInetInstance inet_;
    comm::httpclient::IHttpClientSessionPtr client_;  // set by startOn; empty before and after close
};

}  // namespace qdtest
