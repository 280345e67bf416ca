// The byte channel between OpenSSL and the caller of a TLS connection: the link's BIO reads the
// peer's bytes and writes its own output through it. Called on the thread of the connection's
// operation, under the connection's lock.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"

namespace linksec::stream {

class ILinkSecIOCallback {
public:
    virtual ~ILinkSecIOCallback() = default;

    // Copies up to length bytes of input into buffer and sets got to their number (0 when the
    // input is used up: the caller must wait for more). got is 0 on failure; 2013 counts as success.
    virtual QDResult read(uint8_t* buffer, uint32_t length, uint32_t& got) = 0;
    // Takes all length bytes of data and sets written to length; written is 0 on failure.
    virtual QDResult write(const uint8_t* data, uint32_t length, uint32_t& written) = 0;
};

}  // namespace linksec::stream
