// Test helpers of the certificate verifier: the test root as the only anchor, and chains made of test
// certificates. Header-only: for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <memory>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "tests/support/TestCertificates.h"

namespace certs::testing {

using Chain = std::list<std::shared_ptr<QDMemBlock>>;

inline const qdtest::TestCertificateSet& testCerts() {
    return qdtest::TestCertificateSet::instance();
}

inline std::shared_ptr<QDMemBlock> blockOf(const std::vector<uint8_t>& bytes) {
    return std::make_shared<QDMemBlock>(bytes.data(), bytes.size());
}

inline Chain chainOf(std::initializer_list<std::shared_ptr<const qdtest::TestCertificate>> certificates) {
    Chain chain;
    for (const auto& certificate : certificates) {
        chain.push_back(blockOf(certificate->der()));
    }
    return chain;
}

// The test root is the only anchor; set before the store is first built in this process.
class TrustedTestRoot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qdtest::useAsSystemTrustStore({testCerts().root.get()})); }
};

}  // namespace certs::testing
