// Test helper: a host content stream that plays a script of answers, one per getDataChunk call (bytes
// with 2000, or a code alone), then 2014; it may claim a fixed size, fill more than asked, and counts
// its calls. One thread at a time. Header-only: for test programs, never for the library.
#pragma once

#include <vantor/http/IHttpContentStream.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace endpoint::http::testing {

class ScriptedContentStream : public vantor::http::IHttpContentStream {
public:
    struct Answer {
        vantor::RCode code;
        std::string bytes;   // copied at most up to the maximum, unless claimed
        size_t claimed = 0;  // when not 0: the filled count reported, whatever was copied
    };

    explicit ScriptedContentStream(std::vector<Answer> answers,
                                   std::optional<uint64_t> fixedSize = std::nullopt)
        : answers_(std::move(answers)), fixedSize_(fixedSize) {}

    // A stream of these pieces with 2000 each, then the end.
    static ScriptedContentStream of(const std::vector<std::string>& pieces,
                                    std::optional<uint64_t> fixedSize = std::nullopt) {
        std::vector<Answer> answers;
        for (const std::string& piece : pieces) {
            answers.push_back({vantor::kRCodeSuccess, piece});
        }
        return ScriptedContentStream(std::move(answers), fixedSize);
    }

    bool hasFixedSize() override { return fixedSize_.has_value(); }
    uint64_t totalSize() override { return fixedSize_.value_or(0); }

    vantor::RCode getDataChunk(size_t maxSize, void* data, size_t& filled) override {
        maxima_.push_back(maxSize);
        if (next_ >= answers_.size()) {
            return vantor::kRCodeEnd;
        }
        const Answer& answer = answers_[next_++];
        const size_t copied = std::min(answer.bytes.size(), maxSize);
        std::memcpy(data, answer.bytes.data(), copied);
        filled = answer.claimed != 0 ? answer.claimed : copied;
        return answer.code;
    }

    vantor::RCode rewind() override {
        ++rewinds_;
        next_ = 0;
        return rewindAnswer_;
    }

    void answerRewindWith(vantor::RCode code) { rewindAnswer_ = code; }
    // The maximum of every getDataChunk call so far.
    const std::vector<size_t>& maxima() const { return maxima_; }
    int rewinds() const { return rewinds_; }

private:
    std::vector<Answer> answers_;
    std::optional<uint64_t> fixedSize_;
    size_t next_ = 0;
    std::vector<size_t> maxima_;
    int rewinds_ = 0;
    vantor::RCode rewindAnswer_ = vantor::kRCodeSuccess;
};

}  // namespace endpoint::http::testing
