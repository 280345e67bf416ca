#include "comm/http/HttpResponseBodyPushSubmitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "qdrt/core/QDResultCode.h"
#include "qdrt/threads/QDSync.h"
#include "qdrt/threads/testing/QDThreadTesting.h"
#include "sockets/jscheduler/JScheduler.h"

namespace comm::http {
namespace {

// A body of a fixed length that is all there at once.
class WholeBody : public sockets::jhttp::IHttpBodyReader {
public:
    explicit WholeBody(std::string bytes) : bytes_(std::move(bytes)) {}
    QDResult readBody(uint8_t* buffer, uint64_t size, uint64_t* got) override {
        *got = std::min<uint64_t>(size, bytes_.size() - at_);
        std::memcpy(buffer, bytes_.data() + at_, static_cast<size_t>(*got));
        at_ += *got;
        return QDError::eNoError;
    }

private:
    const std::string bytes_;
    uint64_t at_ = 0;
};

// Keeps what it writes; each write waits until the test has let that many writes through.
class MeteredWriter : public sockets::jscheduler::IAsyncBufferWriter {
public:
    QDResult write(const sockets::jscheduler::JAsyncBufferPtr& buffer, uint64_t* written) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++begun_;
        allowed_.wait(lock, [&] { return begun_ <= allowance_; });
        content_.append(reinterpret_cast<const char*>(buffer->getData()), buffer->getDataLength());
        *written = buffer->getDataLength();
        return buffer->consume(*written);
    }
    void allow(int writes) {
        std::lock_guard<std::mutex> guard(mutex_);
        allowance_ = writes;
        allowed_.notify_all();
    }
    int begun() {
        std::lock_guard<std::mutex> guard(mutex_);
        return begun_;
    }
    std::string content() {
        std::lock_guard<std::mutex> guard(mutex_);
        return content_;
    }

private:
    std::mutex mutex_;
    std::condition_variable allowed_;
    int begun_ = 0;
    int allowance_ = 0;
    std::string content_;
};

class OutcomeListener : public IHttpResponseBodyPushListener {
public:
    void onPushComplete() override { ++completions; }
    void onPushFailure(const QDResult& /*failure*/) override { ++failures; }
    int completions = 0;  // on the test's thread, which runs the scheduler
    int failures = 0;
};

// The body ends while most of it still waits for the worker, whose counts then come in two runs:
// the push completes once the last of them is in, not before and not never.
TEST(HttpResponseBodyPushSubmitterConcurrency, ABodyThatEndsBeforeItIsWrittenCompletesOnceAllIsWritten) {
    std::string bytes(6 * HttpResponseBodyPushSubmitter::kBufferSize + 100, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    WholeBody body(bytes);
    sockets::jscheduler::JScheduler scheduler;
    const auto writer = std::make_shared<MeteredWriter>();
    const auto listener = std::make_shared<OutcomeListener>();
    const auto submitter = std::make_shared<HttpResponseBodyPushSubmitter>();
    ASSERT_EQ(submitter->initialize(writer, listener).getCode(), QDError::eNoError);
    submitter->start(&scheduler, &body);
    scheduler.runOnce(0);
    submitter->pumpAll();
    submitter->noteEndOfBody();

    // Four written, the fifth held: the first run of counts is announced and heard.
    writer->allow(4);
    qdWaitUntil([&] { return writer->begun() == 5; });
    scheduler.runOnce(0);
    EXPECT_EQ(listener->completions, 0);

    writer->allow(7);
    while (listener->completions == 0) {
        scheduler.runOnce(QDSync::kWaitForever);
    }
    EXPECT_EQ(listener->completions, 1);
    EXPECT_EQ(listener->failures, 0);
    EXPECT_EQ(writer->content(), bytes);
}

}  // namespace
}  // namespace comm::http
