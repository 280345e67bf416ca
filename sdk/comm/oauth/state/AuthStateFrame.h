// The outer layers of a persisted authorisation state: the message frame (component "OAUT",
// version 1, kind 1) around the bytes of the configured crypto agent, around the state message.
// Static operations that touch only their arguments; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comm/oauth/state/IPersistCryptoAgent.h"
#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"

namespace comm::http::auth {

class AuthStateFrame {
public:
    // The frame's format version, the only one read back.
    static constexpr uint16_t kVersion = 1;
    // The frame's message kind: an authorizer's state.
    static constexpr uint16_t kKind = 1;

    // "OAUT" as the frame's component, in memory order.
    static uint32_t component();

    // The state message, encrypted by crypto and framed, into out. Failures are passed up; out is
    // not to be used after one.
    static QDResult write(const QDMemBlock& state, IPersistCryptoAgent& crypto, QDMemBlock& out);
    // The state message of the size bytes at data, into state (secure). The frame's failures (2017)
    // and the crypto agent's are passed up; another version is 2025 without text.
    static QDResult read(const uint8_t* data, size_t size, IPersistCryptoAgent& crypto, QDMemBlock& state);
};

}  // namespace comm::http::auth
