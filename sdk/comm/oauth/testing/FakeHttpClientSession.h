// Test helper: a client session that records each request of the three kinds (the kind, the request
// value, the body upload with the bytes and secure flag of a memory body, the options, the file path
// and the listener) and answers only when the test delivers an outcome to the listener it recorded.
// Its requests count their cancels; its shutdowns are counted. Failures can be scripted for the body
// upload and the requests. Any thread; a mutex guards the records. For test programs only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/http/HttpRequest.h"
#include "comm/http/IHttpBodyUpload.h"
#include "comm/http/IHttpExchange.h"
#include "comm/http/IHttpFileDownload.h"
#include "comm/http/IHttpPushStreamDownload.h"
#include "comm/httpclient/IHttpClientSession.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class FakeHttpClientSession : public httpclient::IHttpClientSession {
public:
    // A body upload that only keeps a copy of its block.
    class MemoryUpload : public IHttpBodyUpload {
    public:
        explicit MemoryUpload(const QDMemBlock& block) : block(block) {}
        QDResult createBodyReader(IHttpBodyReaderPtr&) override { return QDError::eNotImplemented; }
        const QDMemBlock block;
    };

    // The handle of a request of any kind.
    class Exchange : public IHttpExchange, public IHttpFileDownload, public IHttpPushStreamDownload {
    public:
        QDResult cancel() override {
            ++cancels;
            return QDError::eNoError;
        }
        std::atomic<int> cancels{0};
    };

    struct Record {
        std::string kind;  // "exchange", "file" or "push"
        HttpRequest request;
        IHttpBodyUploadPtr upload;
        std::string body;  // the memory body's bytes
        bool bodySecure = false;
        uint32_t timeoutMs = 0;
        bool useCookies = false;
        bool followRedirects = true;
        bool hasRedirectListener = false;
        std::string path;  // a file download's
        IHttpExchangeListenerPtr listener;
        IHttpFileDownloadListenerPtr fileListener;
        IHttpPushStreamDownloadListenerPtr pushListener;
        std::shared_ptr<Exchange> exchange;
    };

    QDResult createEmptyBodyUpload(IHttpBodyUploadPtr&) override { return QDError::eNotImplemented; }
    QDResult createMemoryBodyUpload(const QDMemBlock& block, IHttpBodyUploadPtr& upload) override {
        if (uploadFailure != QDError::eNoError) {
            return uploadFailure;
        }
        upload = std::make_shared<MemoryUpload>(block);
        return QDError::eNoError;
    }
    QDResult createFileBodyUpload(const QDString&, IHttpBodyUploadPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult createStreamBodyUpload(const IHttpBodyReaderPtr&, IHttpBodyUploadPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult createBodyComposer(IHttpBodyComposerPtr&) override { return QDError::eNotImplemented; }

    QDResult createExchangeRequest(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                   uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                   const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
                                   const IHttpExchangeListenerPtr& listener,
                                   IHttpExchangePtr& exchange) override {
        Record record =
            recordOf("exchange", request, body, timeoutMs, useCookies, followRedirects, redirectListener);
        record.listener = listener;
        return keep(std::move(record), exchange);
    }
    QDResult createFileDownloadRequest(const HttpRequest& request, const IHttpBodyUploadPtr& body,
                                       uint32_t timeoutMs, bool useCookies, bool followRedirects,
                                       const QDString& path,
                                       const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
                                       const IHttpFileDownloadListenerPtr& listener,
                                       IHttpFileDownloadPtr& download) override {
        Record record =
            recordOf("file", request, body, timeoutMs, useCookies, followRedirects, redirectListener);
        record.path = path.c_str();
        record.fileListener = listener;
        return keep(std::move(record), download);
    }
    QDResult createPushStreamDownloadRequest(
        const HttpRequest& request, const IHttpBodyUploadPtr& body, uint32_t timeoutMs, bool useCookies,
        bool followRedirects, const httpclient::IHttpClientRedirectListenerPtr& redirectListener,
        const IHttpPushStreamDownloadListenerPtr& listener, IHttpPushStreamDownloadPtr& download) override {
        Record record =
            recordOf("push", request, body, timeoutMs, useCookies, followRedirects, redirectListener);
        record.pushListener = listener;
        return keep(std::move(record), download);
    }
    // "cookies <host> <path>".
    QDResult getCookies(const QDString& host, const QDString& path, bool, bool, QDString& cookies) override {
        cookies = QDString(("cookies " + std::string(host.c_str()) + " " + path.c_str()).c_str());
        return QDError::eNoError;
    }
    QDResult shutdown() override {
        ++shutdowns;
        return QDError::eNoError;
    }

    // The requests made so far, in order.
    std::vector<Record> records() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _records;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _records.size();
    }
    // Lets go of every record, and so of the listeners and handles they kept.
    void forget() {
        std::lock_guard<std::mutex> lock(_lock);
        _records.clear();
    }
    // The last request's record; empty before the first.
    Record last() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _records.empty() ? Record() : _records.back();
    }

    QDResultCode uploadFailure = QDError::eNoError;    // set before the request under test runs
    QDResultCode exchangeFailure = QDError::eNoError;  // likewise; refuses requests of every kind
    std::atomic<int> shutdowns{0};

private:
    static Record recordOf(const char* kind, const HttpRequest& request, const IHttpBodyUploadPtr& body,
                           uint32_t timeoutMs, bool useCookies, bool followRedirects,
                           const httpclient::IHttpClientRedirectListenerPtr& redirectListener) {
        Record record;
        record.kind = kind;
        record.request = request;
        record.upload = body;
        if (const auto memory = std::dynamic_pointer_cast<MemoryUpload>(body)) {
            record.body.assign(reinterpret_cast<const char*>(memory->block.getData()),
                               static_cast<size_t>(memory->block.getSize()));
            record.bodySecure = memory->block.isSecure();
        }
        record.timeoutMs = timeoutMs;
        record.useCookies = useCookies;
        record.followRedirects = followRedirects;
        record.hasRedirectListener = redirectListener != nullptr;
        return record;
    }
    template <typename Handle>
    QDResult keep(Record record, std::shared_ptr<Handle>& handle) {
        if (exchangeFailure != QDError::eNoError) {
            return exchangeFailure;
        }
        record.exchange = std::make_shared<Exchange>();
        handle = record.exchange;
        std::lock_guard<std::mutex> lock(_lock);
        _records.push_back(std::move(record));
        return QDError::eNoError;
    }

    mutable std::mutex _lock;
    std::vector<Record> _records;
};

}  // namespace comm::http::auth
