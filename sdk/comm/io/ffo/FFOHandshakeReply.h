// The server's answer line of the fast-failover handshake, read into its outcome: whether the
// server accepted the channel, its instance cookie and its wait advice. A plain value made by
// parse, which is a pure function of the line so that tests and the fuzzer reach it without a socket.
//
// The line: blanks and tabs, "JEDI", a parameter string, "HTTP/1.0", then anything; tokens are
// separated by runs of blanks and tabs and the literals compare case-sensitively. The parameters
// are pairs split at "&" (a run of "&" is one separator), each split at its first "="; only
// "response", "wait" and "cookie" count, the last of a repeated key winning, values taken as they
// stand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace comm::io::ffo {

struct FFOHandshakeReply {
    // 2000 accepted; 2025 "Malformed JEDI response" or "Unrecognized JEDI response"; 2014 "JEDI
    // handshake rejected" (a negative wait); 2012 "Server busy".
    QDResult result;
    // The server instance's cookie; 0 when the line names none.
    int32_t cookie = 0;
    // Seconds the server asks the client to wait before it tries again; read only from a busy or
    // rejecting answer, else 0.
    int32_t wait = 0;

    // Reads the length bytes of line (a NUL among them ends the text, as the line reader's copy
    // would). Numbers read as strtol reads them in base 10 and saturate to the 32-bit range, so a
    // huge wait stays positive and a huge negative one stays a rejection.
    static FFOHandshakeReply parse(const char* line, size_t length);
};

}  // namespace comm::io::ffo
