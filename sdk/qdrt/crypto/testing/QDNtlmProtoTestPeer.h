// Test access to the NTLM message layer: a fixed time stamp for the NTLMv2 blob, the password copy and
// the two password hashes, so that the published NTLM examples can be reproduced. Header-only: it is for test
// programs, never for the library.
#pragma once

#include <cstdint>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/QDNtlmProto.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace kelcrypto {

class QDNtlmProtoTestPeer {
public:
    // Every later blob carries fileTime as its time stamp.
    static void setFileTime(QDNtlmProto& proto, uint64_t fileTime) {
        proto._fileTime = [fileTime](uint64_t& out) { out = fileTime; };
    }
    static const QDString& password(const QDNtlmProto& proto) { return proto._password; }
    static QDResult computeNtHash(QDNtlmProto& proto, QDMemBlock& hash) { return proto._computeNtHash(hash); }
    static QDResult computeNtowfV2(QDNtlmProto& proto, QDMemBlock& hash) {
        return proto._computeNtowfV2(hash);
    }
    static QDResult makeBlob(QDNtlmProto& proto, QDMemBlock& blob) { return proto._makeBlob(blob); }
};

}  // namespace kelcrypto
