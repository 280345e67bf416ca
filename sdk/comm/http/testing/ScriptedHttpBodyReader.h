// Test helper: a caller's body stream that follows a script. Each getBodyChunk call takes the next
// step: its bytes go into the chunk (also for a step that answers a failure, so a test sees that they
// are not used) and its code is the answer; after the last step every call answers 2014. The size is
// announced with 2000 or refused with another code. Records the maximum of every call. Safe from any
// thread (a stream retriever reads it on its own). For test programs only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/http/IHttpBodyReader.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http {

class ScriptedHttpBodyReader : public IHttpBodyReader {
public:
    struct Step {
        std::string bytes;
        QDResultCode code = QDError::eNoError;
        bool secure = false;  // the chunk's secure flag
    };

    ScriptedHttpBodyReader(QDResultCode sizeCode, uint64_t size, std::vector<Step> steps)
        : sizeCode_(sizeCode), size_(size), steps_(std::move(steps)) {}

    // Steps of the given sizes, each of 2000, whose bytes run on through the alphabet.
    static std::vector<Step> stepsOf(const std::vector<size_t>& sizes) {
        std::vector<Step> steps;
        size_t offset = 0;
        for (const size_t size : sizes) {
            Step step;
            for (size_t i = 0; i < size; ++i, ++offset) {
                step.bytes += static_cast<char>('a' + offset % 26);
            }
            steps.push_back(std::move(step));
        }
        return steps;
    }

    QDResult getTotalSize(uint64_t& size) override {
        size = sizeCode_ == QDError::eNoError ? size_ : 0;
        return sizeCode_;
    }
    QDResult getBodyChunk(uint32_t maxBytes, QDMemBlock& chunk) override {
        std::lock_guard<std::mutex> guard(mutex_);
        asked_.push_back(maxBytes);
        if (next_ == steps_.size()) {
            return QDError::eEnd;
        }
        const Step& step = steps_[next_++];
        chunk.setSecure(step.secure);
        static_cast<void>(chunk.assign(step.bytes.data(), step.bytes.size()));
        return step.code;
    }
    QDResult rewind() override {
        std::lock_guard<std::mutex> guard(mutex_);
        next_ = 0;
        return rewindCode_;
    }

    // What rewind answers from now on.
    void setRewindCode(QDResultCode code) {
        std::lock_guard<std::mutex> guard(mutex_);
        rewindCode_ = code;
    }
    // The maximum of every getBodyChunk call so far, in order.
    std::vector<uint32_t> asked() {
        std::lock_guard<std::mutex> guard(mutex_);
        return asked_;
    }

private:
    const QDResultCode sizeCode_;
    const uint64_t size_;  // announced when sizeCode_ is 2000
    const std::vector<Step> steps_;
    std::mutex mutex_;
    size_t next_ = 0;  // index in steps_ of the next step
    QDResultCode rewindCode_ = QDError::eNoError;
    std::vector<uint32_t> asked_;
};

}  // namespace comm::http
