// Test access to QDLegacyCrypto: its random source can be replaced, so that stored values come out as
// known bytes. Header-only: it is for test programs, never for the library.
#pragma once

#include <memory>
#include <utility>

#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/QDLegacyCrypto.h"

namespace kelcrypto {
namespace openssl {

class QDLegacyCryptoTestPeer {
public:
    static void setRng(QDLegacyCrypto& crypto, std::shared_ptr<IRng> rng) { crypto._rng = std::move(rng); }
};

}  // namespace openssl
}  // namespace kelcrypto
