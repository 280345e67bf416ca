// Test helper: a client session over a real HTTP session with a scheduler thread of its own (on the
// rig's fake clock), whose "https" requests go to a ScriptedIoProviderFactory, and a recording
// caller. Made in a test's set-up, before the factory is used, and destroyed in its tear-down. For
// test programs only.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/http/HttpResponse.h"
#include "comm/http/HttpSessionExternal.h"
#include "comm/http/HttpSessionProvider.h"
#include "comm/http/testing/HttpSessionRig.h"
#include "comm/http/testing/HttpSessionTestPeer.h"
#include "comm/httpclient/HttpClientSession.h"
#include "comm/httpclient/testing/RecordingClientListener.h"
#include "comm/httpclient/testing/ScriptedIoProviderFactory.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/jscheduler/testing/JDriverTesting.h"

namespace comm::httpclient {

using Headers = std::vector<std::pair<std::string, std::string>>;

class ClientRequestRig {
public:
    ClientRequestRig() {
        http::HttpSessionProvider provider;
        EXPECT_EQ(provider.createSession(0, session).getCode(), QDError::eNoError);
        http::HttpSessionProvider::registerIoProviderFactory(QDString("https"), factory);
        client = std::make_shared<HttpClientSession>(session, true);
    }

    // A request value of method to uri with headers.
    static http::HttpRequest requestOf(int32_t method, const char* uri, const Headers& headers = {}) {
        http::HttpRequest request;
        request.method = method;
        request.uri = uri;
        for (const auto& header : headers) {
            request.headers.push_back({QDString(header.first.c_str()), QDString(header.second.c_str())});
        }
        return request;
    }
    // A response of status with headers.
    static http::HttpResponse responseOf(int32_t status, const Headers& headers = {}) {
        http::HttpResponse response;
        response.statusCode = status;
        for (const auto& header : headers) {
            response.headers.push_back({QDString(header.first.c_str()), QDString(header.second.c_str())});
        }
        return response;
    }
    // An event handed to a live request through its shim: 2000.
    static void delivered(const QDResult& answered) { EXPECT_EQ(answered.getCode(), QDError::eNoError); }
    static QDMemBlock blockOf(const std::string& bytes) { return QDMemBlock(bytes.data(), bytes.size()); }

    // An exchange with the rig's caller, redirects followed unless told otherwise.
    QDResult exchange(const http::HttpRequest& request, http::IHttpExchangePtr& handle,
                      const http::IHttpBodyUploadPtr& body = nullptr, bool follow = true,
                      const IHttpClientRedirectListenerPtr& redirects = nullptr) {
        return client->createExchangeRequest(request, body, kTimeoutMs, true, follow, redirects, caller,
                                             handle);
    }

    // A file download to path with the rig's caller, redirects followed, without cookies.
    QDResult fileDownload(const char* uri, const char* path, http::IHttpFileDownloadPtr& handle) {
        return client->createFileDownloadRequest(requestOf(0, uri), nullptr, kTimeoutMs, false, true,
                                                 QDString(path), nullptr, caller, handle);
    }
    // A push-stream download of method with the rig's caller, redirects followed, with cookies.
    QDResult pushStream(int32_t method, const char* uri, http::IHttpPushStreamDownloadPtr& handle,
                        const IHttpClientRedirectListenerPtr& redirects = nullptr) {
        return client->createPushStreamDownloadRequest(requestOf(method, uri), nullptr, kTimeoutMs, true,
                                                       true, redirects, caller, handle);
    }

    // Runs body while the session's scheduler thread is held busy, so that no address parse queued
    // by body runs before body has returned.
    template <typename Body>
    void whileSchedulerHeld(Body body) {
        std::promise<void> held;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        const int32_t id = http::HttpSessionTestPeer::schedulerId(
            *std::dynamic_pointer_cast<http::HttpSessionExternal>(session)->getSession());
        std::thread holder([&] {
            EXPECT_TRUE(sockets::jscheduler::runOnScheduler(id, [&](sockets::jscheduler::IScheduler*) {
                held.set_value();
                released.wait();
            }));
        });
        held.get_future().wait();
        body();
        release.set_value();
        holder.join();
    }

    static constexpr uint32_t kTimeoutMs = 30000;

    http::HttpSessionRig rig;
    http::IHttpSessionOpaquePtr session;
    const std::shared_ptr<ScriptedIoProviderFactory> factory = std::make_shared<ScriptedIoProviderFactory>();
    const std::shared_ptr<RecordingClientListener> caller = std::make_shared<RecordingClientListener>();
    std::shared_ptr<HttpClientSession> client;
};

}  // namespace comm::httpclient
