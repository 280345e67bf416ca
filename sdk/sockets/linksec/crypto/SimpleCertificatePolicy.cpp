/*
 * Answers the policy question from the flag fixed at construction.
 */
#include "sockets/linksec/crypto/SimpleCertificatePolicy.h"

namespace comm::crypto {

QDResult SimpleCertificatePolicy::useLiveCertificates() {
    return live_ ? QDStatus::eYes : QDStatus::eNo;
}

}  // namespace comm::crypto
