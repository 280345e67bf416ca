// Test helper: a client session that records each exchange request (the request value, the bytes and
// secure flag of its memory body, the options and the listener) and answers only when the test
// delivers an outcome to the listener it recorded. Its exchanges count their cancels. Failures can
// be scripted for the body upload and the exchange. Any thread; a mutex guards the records. For test
// programs only.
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

    class Exchange : public IHttpExchange {
    public:
        QDResult cancel() override {
            ++cancels;
            return QDError::eNoError;
        }
        std::atomic<int> cancels{0};
    };

    struct Record {
        HttpRequest request;
        std::string body;  // the memory body's bytes
        bool bodySecure = false;
        uint32_t timeoutMs = 0;
        bool useCookies = false;
        bool followRedirects = true;
        bool hasRedirectListener = false;
        IHttpExchangeListenerPtr listener;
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
        if (exchangeFailure != QDError::eNoError) {
            return exchangeFailure;
        }
        Record record;
        record.request = request;
        if (const auto memory = std::dynamic_pointer_cast<MemoryUpload>(body)) {
            record.body.assign(reinterpret_cast<const char*>(memory->block.getData()),
                               static_cast<size_t>(memory->block.getSize()));
            record.bodySecure = memory->block.isSecure();
        }
        record.timeoutMs = timeoutMs;
        record.useCookies = useCookies;
        record.followRedirects = followRedirects;
        record.hasRedirectListener = redirectListener != nullptr;
        record.listener = listener;
        record.exchange = std::make_shared<Exchange>();
        exchange = record.exchange;
        std::lock_guard<std::mutex> lock(_lock);
        _records.push_back(std::move(record));
        return QDError::eNoError;
    }
    QDResult createFileDownloadRequest(const HttpRequest&, const IHttpBodyUploadPtr&, uint32_t, bool, bool,
                                       const QDString&, const httpclient::IHttpClientRedirectListenerPtr&,
                                       const IHttpFileDownloadListenerPtr&, IHttpFileDownloadPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult createPushStreamDownloadRequest(const HttpRequest&, const IHttpBodyUploadPtr&, uint32_t, bool,
                                             bool, const httpclient::IHttpClientRedirectListenerPtr&,
                                             const IHttpPushStreamDownloadListenerPtr&,
                                             IHttpPushStreamDownloadPtr&) override {
        return QDError::eNotImplemented;
    }
    QDResult getCookies(const QDString&, const QDString&, bool, bool, QDString&) override {
        return QDError::eNotImplemented;
    }
    QDResult shutdown() override { return QDError::eNoError; }

    // The exchanges requested so far, in order.
    std::vector<Record> records() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _records;
    }
    size_t count() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _records.size();
    }
    // The last exchange's listener and exchange; empty before the first.
    Record last() const {
        std::lock_guard<std::mutex> lock(_lock);
        return _records.empty() ? Record() : _records.back();
    }

    QDResultCode uploadFailure = QDError::eNoError;    // set before the request under test runs
    QDResultCode exchangeFailure = QDError::eNoError;  // likewise

private:
    mutable std::mutex _lock;
    std::vector<Record> _records;
};

}  // namespace comm::http::auth
