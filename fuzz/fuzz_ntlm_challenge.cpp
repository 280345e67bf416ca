// Arbitrary bytes as a proxy's NTLM CHALLENGE message, answered in both response modes; every
// AUTHENTICATE message produced must describe its own fields exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "qdrt/crypto/QDNtlmClient.h"
#include "qdrt/crypto/QDNtlmClientFactory.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"

namespace {

uint32_t le(const uint8_t* bytes, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_ntlm_challenge: %s\n", what);
    std::abort();
}

// Each field lies inside the message, and the four variable fields fill it exactly.
void checkAuthenticate(const QDMemBlock& message) {
    if (message.getSize() < 64) {
        fail("AUTHENTICATE shorter than its header");
    }
    const uint8_t* bytes = message.getData();
    uint64_t described = 64;
    for (size_t at = 12; at <= 36; at += 8) {
        const uint32_t length = le(bytes + at, 2);
        if (uint64_t{le(bytes + at + 4, 4)} + length > message.getSize()) {
            fail("AUTHENTICATE field outside the message");
        }
        described += length;
    }
    if (described != message.getSize()) {
        fail("AUTHENTICATE size differs from its fields");
    }
}

kelcrypto::QDNtlmClient& client() {
    static std::shared_ptr<kelcrypto::QDNtlmClient> made = [] {
        std::shared_ptr<kelcrypto::QDNtlmClient> created;
        if (kelcrypto::openssl::QDNtlmClientFactory::create("User", "Password", "Domain", created)
                ._isQDResultError()) {
            fail("no client");
        }
        return created;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;  // empty input asks for NEGOTIATE, not a CHALLENGE
    }
    const QDMemBlock challenge(data, size);
    for (bool useNtlmV2 : {true, false}) {
        (void)client().setUseNtlmV2(useNtlmV2);
        QDMemBlock output;
        bool hasOutput = false;
        const QDResult answer = client().nextMessage(challenge, output, &hasOutput);
        if (answer.getCode() == 2000) {
            if (!hasOutput) {
                fail("success without output");
            }
            checkAuthenticate(output);
        }
    }
    return 0;
}
