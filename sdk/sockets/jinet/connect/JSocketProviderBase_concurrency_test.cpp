/*
 * Checks that a cancel flag set from a second thread while connectBlocking is still looping ends
 * the connect. The compiler's plan hangs, so only the flag, set once the plan has been built, can
 * end the connect with 2028 and no socket.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "sockets/jinet/connect/JSimpleSocketProvider.h"
#include "sockets/jinet/connect/testing/JCompilingSpecProvider.h"
#include "sockets/jinet/connect/testing/JScriptedConnectCompiler.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jscheduler/ISchedulerClock.h"

namespace sockets::jinet {
namespace {

// The scripted compiler's plan (a stage that hangs), telling the test once it is built.
class SignallingCompiler : public ISpecCompiler {
public:
    explicit SignallingCompiler(jscheduler::ISchedulerClockPtr clock) : inner_(std::move(clock)) {}

    uint32_t getProtocolId() const override { return 0; }
    const char* getProtocolName() const override { return "signalling"; }
    QDResult compileSpec(const JPlanBuilder& builder) override {
        const QDResult result = inner_.compileSpec(builder);
        // The guard keeps a second compile from setting the promise again, which std::promise
        // rejects with std::future_error.
        if (!signalled_) {
            signalled_ = true;
            built.set_value();
        }
        return result;
    }

    std::promise<void> built;

private:
    testing::JScriptedConnectCompiler inner_;
    bool signalled_ = false;
};

TEST(JSocketProviderBaseConcurrencyTest, AFlagSetByAnotherThreadMidConnectCancelsIt) {
    JInetConfig config;
    SignallingCompiler compiler(jscheduler::ISchedulerClock::uptime());
    const auto specProvider = std::make_shared<testing::JCompilingSpecProvider>(&compiler);
    specProvider->answerAtOnce(std::make_shared<JConnectionSpec>());
    JSimpleSocketProvider provider(
        "FFO", true, std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x0200007Fu, jscheduler::IPV6{}),
        false);
    provider.setConfig(&config);
    provider.setSpecProvider(specProvider);

    std::atomic<bool> cancel{false};
    std::future<void> built = compiler.built.get_future();
    // The thread waits on the future rather than sleeping, so the flag is set only after connect
    // is partway through the plan.
    std::thread canceller([&] {
        built.wait();
        cancel.store(true);
    });
    jscheduler::JSocketPtr socket;
    const QDResult result = provider.connect(600000, socket, &cancel);
    // Joined before the checks so that the thread, which captures cancel and built by reference,
    // has finished before they go out of scope.
    canceller.join();
    EXPECT_EQ(result.getCode(), 2028u);
    EXPECT_EQ(socket, nullptr);
}

}  // namespace
}  // namespace sockets::jinet
