#include "sockets/jinet/address/JAddressResolver.h"

#include <gtest/gtest.h>

#include <memory>

#include "sockets/jinet/address/testing/JSystemThreadNames.h"
#include "sockets/jscheduler/testing/JScriptedResolver.h"
#include "sockets/jscheduler/testing/JTestSignals.h"

namespace sockets::jinet {
namespace {

using jscheduler::JScriptedResolver;
using jscheduler::JTestSignal;
using testing::noThreadNamedLikeWithin;

// A callback that owns the resolver it listens to and waits inside the outcome until the test
// lets it return.
class OwningCallback : public IAddressResolverCallback {
public:
    OwningCallback(std::shared_ptr<JAddressResolver> resolver, std::shared_ptr<JTestSignal> entered,
                   std::shared_ptr<JTestSignal> mayReturn)
        : resolver_(std::move(resolver)), entered_(std::move(entered)), mayReturn_(std::move(mayReturn)) {}

    void handleAddressResolved(const QDString& /*hostName*/, const jscheduler::TIpv4List& /*ipv4*/,
                               const jscheduler::TIpv6List& /*ipv6*/) override {
        entered_->set();
        mayReturn_->wait();
    }
    void handleAddressResolveFailed(const QDString& /*hostName*/, const QDResult& /*cause*/) override {
        ADD_FAILURE() << "the look-up was scripted to succeed";
        entered_->set();
    }

private:
    const std::shared_ptr<JAddressResolver> resolver_;
    const std::shared_ptr<JTestSignal> entered_;
    const std::shared_ptr<JTestSignal> mayReturn_;
};

// The look-up's hold on its callback becomes the last reference to the resolver: the resolver goes
// on its own worker, which stops the pool without joining itself, and every pool thread ends.
TEST(JAddressResolverConcurrency, ResolverReleasedInsideItsOwnLookUpEndsEveryPoolThread) {
    JScriptedResolver script;
    script.answer({{AF_INET, "192.0.2.60"}});
    const auto entered = std::make_shared<JTestSignal>();
    const auto mayReturn = std::make_shared<JTestSignal>();
    auto resolver = std::make_shared<JAddressResolver>();
    auto callback = std::make_shared<OwningCallback>(resolver, entered, mayReturn);

    resolver->resolve(QDString("host.test"), callback);
    ASSERT_TRUE(entered->wait());
    resolver.reset();
    callback.reset();
    mayReturn->set();

    EXPECT_TRUE(noThreadNamedLikeWithin("AddressResolver"));
}

}  // namespace
}  // namespace sockets::jinet
