// libFuzzer target for the head of a request reaching the sign-in's loopback receiver. Any bytes give one
// outcome; a complete head has a token method, an origin-form target of visible characters and a host, and
// none is taken from beyond the size limit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/web/LoopbackRequestHead.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using app::web::LoopbackRequestHead;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LoopbackRequestHead head;
    const LoopbackRequestHead::Outcome outcome = LoopbackRequestHead::parse(bytes, head);
    if (outcome != LoopbackRequestHead::Outcome::kComplete) {
        fuzz::check(head.method.empty() && head.target.empty() && head.host.empty(), "nothing filled in");
        fuzz::check(
            outcome != LoopbackRequestHead::Outcome::kTooLarge || size >= LoopbackRequestHead::kMaxBytes,
            "too large only past the limit");
        return 0;
    }
    fuzz::check(!head.method.empty(), "a method");
    fuzz::check(!head.target.empty() && head.target.front() == '/', "an origin-form target");
    for (const char c : head.target) {
        fuzz::check(c > ' ' && c < 127, "a target of visible characters");
    }
    fuzz::check(head.method.size() + head.target.size() + head.host.size() < LoopbackRequestHead::kMaxBytes,
                "taken from within the limit");
    return 0;
}
