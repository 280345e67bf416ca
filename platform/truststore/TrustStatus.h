// The status numbers of the trust store layer: 0 for success, otherwise one of these. They are this
// layer's own and appear in the texts of the callers' failures.
#pragma once

#include <cstdint>

namespace platform::truststore {

enum TrustStatus : int32_t {
    eTrustStatusOk = 0,
    eTrustStatusUndecodable = 1,        // the bytes are not exactly one DER certificate
    eTrustStatusNoCommonName = 2,       // the subject has no common name
    eTrustStatusCommonNameNotText = 3,  // the common name does not convert to UTF-8, or holds a NUL
    eTrustStatusNoMemory = 4,
    eTrustStatusNoStore = 5,           // the system store could not be built
    eTrustStatusNoCertificate = 6,     // an evaluation without a leaf
    eTrustStatusEvaluationFailed = 7,  // the evaluation stopped short of a verdict
    eTrustStatusUnknownPolicy = 8,     // the evaluator does not know the policy
};

}  // namespace platform::truststore
