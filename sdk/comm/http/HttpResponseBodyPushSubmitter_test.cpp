#include "comm/http/HttpResponseBodyPushSubmitter.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "comm/http/testing/NotifyCapturingScheduler.h"
#include "qdrt/core/QDResultCode.h"

namespace comm::http {
namespace {

// A body that never ends: every read fills the buffer; counts what it handed out.
class EndlessBody : public sockets::jhttp::IHttpBodyReader {
public:
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override {
        std::memset(buffer, 'x', size);
        *got = size;
        handedOut += size;
        return QDError::eNoError;
    }
    uint64_t handedOut = 0;
};

// A writer that holds every write until released.
class HeldWriter : public sockets::jscheduler::IAsyncBufferWriter {
public:
    QDResult write(const sockets::jscheduler::JAsyncBufferPtr& buffer, uint64_t* written) override {
        std::unique_lock<std::mutex> lock(mutex_);
        released_.wait(lock, [&] { return open_; });
        *written = buffer->getDataLength();
        return buffer->consume(*written);
    }
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool open_ = false;
};

class SilentListener : public IHttpResponseBodyPushListener {
public:
    void onPushComplete() override {}
    void onPushFailure(const QDResult& /*failure*/) override {}
};

// A listener that takes a whole body slowly costs no more than the eight buffers: reading stops
// while all of them wait for the writer.
TEST(HttpResponseBodyPushSubmitter, ReadingPausesWhileEveryBufferWaitsForTheWriter) {
    NotifyCapturingScheduler scheduler;
    EndlessBody body;
    const auto writer = std::make_shared<HeldWriter>();
    const auto listener = std::make_shared<SilentListener>();
    const auto submitter = std::make_shared<HttpResponseBodyPushSubmitter>();
    ASSERT_EQ(submitter->initialize(writer, listener).getCode(), QDError::eNoError);
    submitter->start(&scheduler, &body);
    submitter->pumpAll();
    EXPECT_EQ(body.handedOut,
              HttpResponseBodyPushSubmitter::kBufferCount * HttpResponseBodyPushSubmitter::kBufferSize);
    submitter->pumpAll();
    EXPECT_EQ(body.handedOut, 8u * 4096u);
    submitter->stop();
    writer->release();
}

}  // namespace
}  // namespace comm::http
