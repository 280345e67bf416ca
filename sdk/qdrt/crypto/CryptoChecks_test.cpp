#include "qdrt/crypto/CryptoChecks.h"

#include <gtest/gtest.h>

namespace kelcrypto {
namespace {

// The one limit every data operation applies: 2^28 - 1 bytes pass, 2^28 do not.
TEST(CryptoChecks, InputLimit) {
    EXPECT_EQ(checkInputSize(0).getCode(), 2000u);
    EXPECT_EQ(checkInputSize(268435455).getCode(), 2000u);
    QDResult refused = checkInputSize(268435456);
    EXPECT_EQ(refused.getCode(), 2005u);
    EXPECT_STREQ(refused.getText(), "Input is too large: Max allowed <268435455>. Actual <268435456>.");
}

}  // namespace
}  // namespace kelcrypto
