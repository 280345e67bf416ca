// Test helper: an I/O provider factory whose providers record every inner request a client request
// makes (its kind, request value, body, time-out, cookie flag, file path, listener and servers) and
// hand out a handle that counts its cancels; a test waits for the n-th inner request and answers it
// through the listener it was given. Either step can be made to fail with a given code. Safe from
// any thread. For test programs only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/http/IHttpIoProviderFactory.h"
#include "comm/io/ffo/CFFOAddressSet.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/strings/QDString.h"

namespace comm::httpclient {

class ScriptedIoProviderFactory : public http::IHttpIoProviderFactory,
                                  public std::enable_shared_from_this<ScriptedIoProviderFactory> {
public:
    // The handle of one inner request: counts its cancels.
    class Inner : public http::IHttpExchange,
                  public http::IHttpFileDownload,
                  public http::IHttpPushStreamDownload {
    public:
        QDResult cancel() override {
            std::lock_guard<std::mutex> guard(mutex_);
            ++cancels_;
            return QDError::eNoError;
        }
        int cancels() {
            std::lock_guard<std::mutex> guard(mutex_);
            return cancels_;
        }

    private:
        std::mutex mutex_;
        int cancels_ = 0;
    };

    // One inner request as its provider was asked for it. Exactly one listener is set.
    struct Made {
        std::string kind;  // "exchange", "file" or "stream"
        http::HttpRequest request;
        http::IHttpBodyUploadPtr body;
        uint32_t timeoutMs = 0;
        bool useCookies = false;
        std::string path;  // of a file download
        io::ffo::CFFOAddressSet servers;
        http::IHttpExchangeListenerPtr exchange;
        http::IHttpFileDownloadListenerPtr file;
        http::IHttpPushStreamDownloadListenerPtr stream;
        std::shared_ptr<Inner> handle;
    };

    QDResult createExchangeProvider(const http::IHttpSessionOpaquePtr& /*session*/,
                                    const io::ffo::CFFOAddressSet& servers,
                                    http::IHttpExchangeProviderPtr& provider) override {
        return hand(std::make_shared<Provider>(shared_from_this(), servers), provider);
    }
    QDResult createFileDownloadProvider(const http::IHttpSessionOpaquePtr& /*session*/,
                                        const io::ffo::CFFOAddressSet& servers,
                                        http::IHttpFileDownloadProviderPtr& provider) override {
        return hand(std::make_shared<Provider>(shared_from_this(), servers), provider);
    }
    QDResult createPushStreamDownloadProvider(const http::IHttpSessionOpaquePtr& /*session*/,
                                              const io::ffo::CFFOAddressSet& servers,
                                              http::IHttpPushStreamDownloadProviderPtr& provider) override {
        return hand(std::make_shared<Provider>(shared_from_this(), servers), provider);
    }
    QDResult createUnsupportedProvider() override { return QDError::eNotImplemented; }

    // What the providers' factory methods answer from now on (2000: a provider).
    void failProviders(QDResultCode code) {
        std::lock_guard<std::mutex> guard(mutex_);
        providerCode_ = code;
    }
    // What the providers' create operations answer from now on (2000: an inner request).
    void failCreation(QDResultCode code) {
        std::lock_guard<std::mutex> guard(mutex_);
        createCode_ = code;
    }

    // Blocks until at least count inner requests were made (failed creations included), then
    // answers the index-th (from 0); a failed assertion and an empty one when it does not come
    // within a minute, which is only a safety net.
    Made waitFor(size_t count, size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return made_.size() >= count; })) {
            ADD_FAILURE() << "inner request " << count << " never came";
            return Made();
        }
        return made_[index];
    }
    // The last of count inner requests.
    Made waitFor(size_t count) { return waitFor(count, count - 1); }
    size_t count() {
        std::lock_guard<std::mutex> guard(mutex_);
        return made_.size();
    }

private:
    class Provider : public http::IHttpExchangeProvider,
                     public http::IHttpFileDownloadProvider,
                     public http::IHttpPushStreamDownloadProvider {
    public:
        Provider(std::shared_ptr<ScriptedIoProviderFactory> factory, const io::ffo::CFFOAddressSet& servers)
            : factory_(std::move(factory)), servers_(servers) {}

        QDResult createExchange(const http::HttpRequest& request, const http::IHttpBodyUploadPtr& body,
                                uint32_t timeoutMs, bool useCookies,
                                const http::IHttpExchangeListenerPtr& listener,
                                http::IHttpExchangePtr& exchange) override {
            Made made = describe("exchange", request, body, timeoutMs, useCookies);
            made.exchange = listener;
            return factory_->record(std::move(made), exchange);
        }
        QDResult createFileDownload(const http::HttpRequest& request, const http::IHttpBodyUploadPtr& body,
                                    uint32_t timeoutMs, bool useCookies, const QDString& path,
                                    const http::IHttpFileDownloadListenerPtr& listener,
                                    http::IHttpFileDownloadPtr& download) override {
            Made made = describe("file", request, body, timeoutMs, useCookies);
            made.path = path.c_str();
            made.file = listener;
            return factory_->record(std::move(made), download);
        }
        QDResult createPushStreamDownload(const http::HttpRequest& request,
                                          const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs,
                                          bool useCookies,
                                          const http::IHttpPushStreamDownloadListenerPtr& listener,
                                          http::IHttpPushStreamDownloadPtr& download) override {
            Made made = describe("stream", request, body, timeoutMs, useCookies);
            made.stream = listener;
            return factory_->record(std::move(made), download);
        }

    private:
        Made describe(const char* kind, const http::HttpRequest& request,
                      const http::IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies) const {
            Made made;
            made.kind = kind;
            made.request = request;
            made.body = body;
            made.timeoutMs = timeoutMs;
            made.useCookies = useCookies;
            made.servers = servers_;
            return made;
        }

        const std::shared_ptr<ScriptedIoProviderFactory> factory_;
        const io::ffo::CFFOAddressSet servers_;
    };

    template <typename Face>
    QDResult hand(const std::shared_ptr<Provider>& made, std::shared_ptr<Face>& provider) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (providerCode_ != QDError::eNoError) {
            return QDResult(providerCode_, "No provider");
        }
        provider = made;
        return QDError::eNoError;
    }

    template <typename Handle>
    QDResult record(Made made, std::shared_ptr<Handle>& handle) {
        QDResultCode code = QDError::eNoError;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            code = createCode_;
            if (code == QDError::eNoError) {
                made.handle = std::make_shared<Inner>();
                handle = made.handle;
            }
            made_.push_back(std::move(made));
            // Under the lock: a waiter that sees this may destroy the helper at once.
            arrived_.notify_all();
        }
        return code == QDError::eNoError ? QDResult(code) : QDResult(code, "Refused");
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    QDResultCode providerCode_ = QDError::eNoError;
    QDResultCode createCode_ = QDError::eNoError;
    std::vector<Made> made_;  // in the order asked for
};

}  // namespace comm::httpclient
