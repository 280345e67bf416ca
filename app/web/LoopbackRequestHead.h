// The head of one HTTP request that a browser sends to the sign-in's loopback receiver: the request line and
// the Host header, read from bytes received so far. A plain value; parse() never looks past kMaxBytes, so a
// peer cannot make it buffer more. Safe on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app::web {

struct LoopbackRequestHead {
    // What parse() made of the bytes.
    enum class Outcome {
        kIncomplete,  // no end of the head yet, and fewer than kMaxBytes: read more
        kComplete,    // method, target and host are filled in
        kTooLarge,    // the head does not end within kMaxBytes
        kMalformed,   // not an HTTP/1.x request head, or Host absent or given twice
    };

    // Longest head taken, its blank line included (8 KiB): a browser's redirect is far shorter.
    static constexpr size_t kMaxBytes = 8192;

    // Reads a head from the start of bytes (what follows the head is ignored). Fills in the fields only
    // when the answer is kComplete.
    static Outcome parse(std::string_view bytes, LoopbackRequestHead& head);

    std::string method;  // as sent, e.g. "GET"
    std::string target;  // origin form: begins with "/", the query included
    std::string host;    // the Host header's value, surrounding blanks removed
};

}  // namespace app::web
