#include "sockets/linksec/stream/openssl/LinkSecBio.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "sockets/linksec/stream/openssl/CIOCallback.h"
#include "sockets/linksec/testing/LinkSecTesting.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::newClientContext;
using linksec::testing::SslCtxPtr;
using linksec::testing::SslPtr;

// The method is made on first use; threads that attach at once all get the one method (a second
// method would have a type of its own).
TEST(LinkSecBioConcurrency, ThreadsAttachingAtOnceShareOneMethod) {
    constexpr int kThreads = 8;
    std::vector<int> types(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&types, i] {
            SslCtxPtr context = newClientContext();
            SslPtr ssl(SSL_new(context.get()));
            CIOCallback callback;
            if (ssl != nullptr && linkSecBioAttach(ssl.get(), &callback) == 1) {
                types[i] = BIO_method_type(SSL_get_rbio(ssl.get()));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> probe(BIO_new(BIO_s_linksec()), &BIO_free);
    ASSERT_NE(probe, nullptr);
    const int expected = BIO_method_type(probe.get());
    for (int type : types) {
        EXPECT_NE(type, 0);
        EXPECT_EQ(type, expected);
    }
}

}  // namespace
}  // namespace linksec::stream::openssl
