/*
 * A fresh generator per call writes count bytes into block through a writer over it, and any
 * failure returns at once.
 */
#include "sockets/jinet/websocket/JWebSocketRandomDataGenerator.h"

#include <memory>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/crypto/IRng.h"
#include "qdrt/crypto/QDRng.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemWriter.h"

namespace sockets::jinet {

QDResult generateWebSocketRandomData(size_t count, QDMemBlock& block) {
    std::shared_ptr<kelcrypto::IRng> rng;
    // No generator is kept between calls.
    QD_RETURN_IF_ERROR(kelcrypto::openssl::QDRng::create(rng));
    QDMemWriter writer(block);
    QD_RETURN_IF_ERROR(rng->generate(count, writer));
    return QDError::eNoError;
}

}  // namespace sockets::jinet
