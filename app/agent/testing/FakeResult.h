// A failure report as the library hands one to a callback, with a chosen code and reason (null allowed,
// which the library itself never gives). Lives on the caller's stack: the callee may retain and release
// it but never deletes it. Header-only: for test programs.
#pragma once

#include <vantor/types/ITypes.h>

#include <atomic>
#include <cstdint>

namespace app::agent::testing {

class FakeResult : public vantor::types::IResult {
public:
    FakeResult(vantor::RCode code, const char* reason) : code_(code), reason_(reason) {}

    uint32_t retain() override { return ++count_; }
    uint32_t release() override { return --count_; }
    vantor::RCode code() const override { return code_; }
    const char* reason() const override { return reason_; }

private:
    const vantor::RCode code_;
    const char* const reason_;
    std::atomic<uint32_t> count_{1};
};

}  // namespace app::agent::testing
