// Arbitrary bytes read as the fast-failover handshake's answer line: the outcome is one of the four
// the connector knows, a wait comes only with a refusal and its sign decides between busy and
// rejected, and an accepted line reads the same with a second blank between its tokens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/io/ffo/FFOHandshakeReply.h"
#include "fuzz/FuzzCheck.h"

using comm::io::ffo::FFOHandshakeReply;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const FFOHandshakeReply reply = FFOHandshakeReply::parse(line.data(), line.size());
    const uint32_t code = reply.result.getCode();
    check(code == 2000 || code == 2012 || code == 2014 || code == 2025,
          "an outcome the connector does not know");
    check(code == 2012 || code == 2014 || reply.wait == 0, "a wait without a refusal");
    check(code != 2012 || reply.wait >= 0, "a busy answer with a negative wait");
    check(code != 2014 || reply.wait < 0, "a rejection without a negative wait");
    if (code == 2000) {
        std::string spaced = line.substr(0, line.find('\0'));
        const size_t blank = spaced.find_first_of(" \t", spaced.find("JEDI"));
        spaced.insert(blank, " ");
        const FFOHandshakeReply again = FFOHandshakeReply::parse(spaced.data(), spaced.size());
        check(again.result.getCode() == 2000 && again.cookie == reply.cookie,
              "a second blank changed the answer");
    }
    return 0;
}
