/*
 * Checks that one QDLegacyCrypto serves four threads at once: each thread writes and reads back 50
 * texts of its own through the shared object, and every round trip must succeed and give its text
 * back.
 */
#include "qdrt/crypto/QDLegacyCrypto.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "qdrt/strings/QDString.h"

namespace kelcrypto {
namespace openssl {
namespace {

TEST(QDLegacyCryptoConcurrency, OneObjectServesManyThreads) {
    std::shared_ptr<QDLegacyCrypto> crypto;
    ASSERT_EQ(QDLegacyCrypto::create("TestKeyText", crypto).getCode(), 2000u);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&crypto, t] {
            for (int i = 0; i < 50; ++i) {
                // t * 1000 + i differs for each thread and round because i stays below 1000;
                // thread 2, round 7 gives 2007.
                const QDString text(static_cast<int32_t>(t * 1000 + i), 10u);
                QDString stored;
                QDString read;
                EXPECT_EQ(crypto->encryptString(stored, text).getCode(), 2000u);
                EXPECT_EQ(crypto->decryptString(read, stored).getCode(), 2000u);
                EXPECT_EQ(read, text);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace
}  // namespace openssl
}  // namespace kelcrypto
