/*
 * Loads the compiled-in root sets. load always asks for the live set through a fixed policy, and
 * loadLive and loadTest copy the matching CTrustedCerts text into the base class's block.
 */
#include "sockets/linksec/crypto/EmbeddedCertificateLoader.h"

#include <memory>
#include <new>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/linksec/crypto/SimpleCertificatePolicy.h"
#include "sockets/linksec/stream/certs/CTrustedCerts.h"

namespace comm::crypto {

using linksec::stream::certs::CTrustedCerts;

QDResult EmbeddedCertificateLoader::load() {
    ICertificatePolicyPtr policy;
    // make_shared can throw bad_alloc, which is turned into 2004 here instead of leaving the call.
    try {
        policy = std::make_shared<SimpleCertificatePolicy>(true);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(_load(policy));
    return QDError::eNoError;
}

QDResult EmbeddedCertificateLoader::loadLive() {
    QD_RETURN_IF_ERROR(CTrustedCerts::loadLive(liveBlock()));
    return QDError::eNoError;
}

QDResult EmbeddedCertificateLoader::loadTest() {
    QD_RETURN_IF_ERROR(CTrustedCerts::loadTest(testBlock()));
    return QDError::eNoError;
}

}  // namespace comm::crypto
