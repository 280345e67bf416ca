// A filter for tests to put below the filter under test, in place of a socket: reads hand out the
// bytes fed to it, writes collect what they take within the room given, and failures are scripted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "sockets/jscheduler/JSocket.h"
#include "sockets/jscheduler/JSocketFilter.h"

namespace sockets::jscheduler {

class JFakeLowerFilter : public JSocketFilter {
public:
    void feed(const std::vector<uint8_t>& bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }
    void feed(const std::string& text) { input_.insert(input_.end(), text.begin(), text.end()); }
    // Once the bytes fed are read, reads answer 2014 instead of 2024.
    void endInput() { ended_ = true; }
    // Reads hand out at most this many bytes each.
    void setReadChunk(size_t bytes) { readChunk_ = bytes; }
    // Reads (writes) answer this code; 0 for none.
    void failReads(QDResultCode code) { readFailure_ = code; }
    // Once the bytes fed are read, reads answer this code instead of 2024.
    void failReadsAfterInput(QDResultCode code) { drainedFailure_ = code; }
    void failWrites(QDResultCode code) { writeFailure_ = code; }
    // Writes take at most this many more bytes in all; none left answers 2024.
    void setWriteRoom(uint64_t bytes) { writeRoom_ = bytes; }
    void setIoTimeout(uint32_t timeout) { ioTimeout_ = timeout; }

    const std::vector<uint8_t>& written() const { return output_; }
    size_t unread() const { return input_.size() - readPos_; }
    size_t readCalls() const { return readCalls_; }

    QDResult write(const uint8_t* data, uint64_t length, uint64_t* written) override {
        *written = 0;
        if (writeFailure_ != 0) {
            return writeFailure_;
        }
        const uint64_t count = std::min(length, writeRoom_);
        if (count == 0) {
            return QDError::eTimeout;
        }
        output_.insert(output_.end(), data, data + count);
        writeRoom_ -= count;
        *written = count;
        return QDError::eNoError;
    }
    QDResult read(uint8_t* buffer, uint64_t length, uint64_t* got) override {
        ++readCalls_;
        *got = 0;
        if (readFailure_ != 0) {
            return readFailure_;
        }
        const uint64_t count = std::min<uint64_t>({length, unread(), readChunk_});
        if (count == 0 && length > 0) {
            if (drainedFailure_ != 0) {
                return drainedFailure_;
            }
            return ended_ && unread() == 0 ? QDError::eEnd : QDError::eTimeout;
        }
        std::memcpy(buffer, input_.data() + readPos_, count);
        readPos_ += count;
        *got = count;
        return QDError::eNoError;
    }
    QDResult flush() override { return QDNetworkStatus::eFlushAll; }
    QDResultCode hasPendingOutput() override { return QDStatus::eNo; }
    // As a socket would: bytes fed and unread, the end, or a scripted failure.
    bool hasPendingInput() override { return unread() > 0 || ended_ || readFailure_ != 0; }
    uint32_t getIoTimeout() override { return ioTimeout_; }

private:
    std::vector<uint8_t> input_;
    size_t readPos_ = 0;
    bool ended_ = false;
    size_t readChunk_ = std::numeric_limits<size_t>::max();
    QDResultCode readFailure_ = 0;
    QDResultCode drainedFailure_ = 0;
    QDResultCode writeFailure_ = 0;
    uint64_t writeRoom_ = std::numeric_limits<uint64_t>::max();
    uint32_t ioTimeout_ = JSocket::kNoWait;
    std::vector<uint8_t> output_;
    size_t readCalls_ = 0;
};

}  // namespace sockets::jscheduler
