// The crypto agent installed by default: persisted bytes stay as they are in both directions.
// Stateless, held by shared pointer by the auth configuration; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/state/IPersistCryptoAgent.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class NullPersistCryptoAgent : public IPersistCryptoAgent {
public:
    // out holds exactly the size bytes at data afterwards, written from offset 0; its secure flag
    // stays as the caller set it. A failure to grow out is passed up.
    QDResult encrypt(const uint8_t* data, size_t size, QDMemBlock& out) override;
    // As encrypt.
    QDResult decrypt(const uint8_t* data, size_t size, QDMemBlock& out) override;
};

}  // namespace comm::http::auth
