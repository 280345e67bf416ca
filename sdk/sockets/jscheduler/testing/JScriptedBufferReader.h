// Test helper: a scripted blocking stream for the pumps that read one (JAsyncBufferedStreamRetriever),
// with signals a test waits on. For test programs only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "sockets/jscheduler/IAsyncBufferReader.h"
#include "sockets/jscheduler/JAsyncBuffer.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jscheduler {

// A blocking stream that gives its pieces one read at a time (a piece larger than the buffer goes
// out over several reads), then its end answer (2014 unless set). It announces a size, or fails to.
// Reads wait for the gate when there is one. Safe to use from the retriever's thread and the test's.
class JScriptedBufferReader : public IAsyncBufferReader {
public:
    JScriptedBufferReader(QDResult sizeResult, uint64_t size, std::vector<std::string> pieces,
                          std::shared_ptr<JTestSignal> gate = nullptr)
        : sizeResult_(std::move(sizeResult)),
          size_(size),
          pieces_(std::move(pieces)),
          gate_(std::move(gate)) {}

    QDResult getSize(uint64_t* size) override {
        *size = size_;
        return sizeResult_;
    }
    QDResult read(const JAsyncBufferPtr& buffer) override {
        entered.set();
        if (gate_ != nullptr) {
            gate_->wait();
        }
        std::lock_guard<std::mutex> guard(mutex_);
        ++reads_;
        if (next_ == pieces_.size()) {
            return end_;
        }
        const std::string& piece = pieces_[next_];
        const size_t count = std::min<size_t>(piece.size() - offset_, buffer->getCapacity());
        std::memcpy(buffer->getData(), piece.data() + offset_, count);
        buffer->setDataLength(count);
        offset_ += count;
        if (offset_ == piece.size()) {
            ++next_;
            offset_ = 0;
        }
        return QDError::eNoError;
    }
    QDResult rewind() override {
        std::lock_guard<std::mutex> guard(mutex_);
        next_ = 0;
        offset_ = 0;
        ++rewinds_;
        return QDError::eNoError;
    }
    QDResult close() override {
        closed.set();
        return QDError::eNoError;
    }

    // What reads answer once every piece is out, in place of 2014.
    void setEnd(QDResult end) {
        std::lock_guard<std::mutex> guard(mutex_);
        end_ = std::move(end);
    }

    int reads() {
        std::lock_guard<std::mutex> guard(mutex_);
        return reads_;
    }
    int rewinds() {
        std::lock_guard<std::mutex> guard(mutex_);
        return rewinds_;
    }

    JTestSignal entered;  // a read has begun
    JTestSignal closed;

private:
    const QDResult sizeResult_;
    const uint64_t size_;
    const std::vector<std::string> pieces_;
    const std::shared_ptr<JTestSignal> gate_;  // may be null
    std::mutex mutex_;
    size_t next_ = 0;    // index in pieces_ of the next piece
    size_t offset_ = 0;  // bytes of that piece given already
    QDResult end_{QDError::eEnd};
    int reads_ = 0;
    int rewinds_ = 0;
};

}  // namespace sockets::jscheduler
