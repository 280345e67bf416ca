/*
 * Stresses the broker's singleton handling with eight lookup threads, half asking for JEDI and
 * half for HTTPS providers with one port set. Meanwhile, another thread keeps writing the
 * persisted rescan value. Counting creators record each provider made, with its start and stop
 * counts. After the threads finish, a final lookup consumes any pending rescan. The test then
 * checks that each provider was started once and that only the live one is unstopped. After
 * shutdown, every provider must have been stopped once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "sockets/jinet/cda/testing/JCountingSpecProviderCreator.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JSpecProviderBroker.h"
#include "sockets/jinet/interface/testing/JTempSettings.h"

namespace sockets::jinet {
namespace {

using testing::JCountingSpecProviderCreator;

// A fresh address object for every lookup; the singleton gets each one added.
JAddressPtr makeAddress() {
    return std::make_shared<JAddress>(nullptr, QDString("a.test"), 0x7F000001u, jscheduler::IPV6{});
}

// Lookups from many threads while "ForceRescan" is set over and over: every provider made for a
// protocol is its singleton once, and each replaced one is stopped exactly once.
TEST(JSpecProviderBrokerConcurrency, RescansStopEachReplacedSingletonOnce) {
    testing::JTempSettings settings;
    const std::shared_ptr<JInetConfig> config = testing::JTempSettings::config();
    JSpecProviderBroker broker;
    // Counting creators keep every provider they make, with how often it was started and stopped.
    const auto jedi = std::make_shared<JCountingSpecProviderCreator>(100);
    const auto https = std::make_shared<JCountingSpecProviderCreator>(106);
    ASSERT_EQ(broker.registerCreator(100, jedi).getCode(), 2000u);
    ASSERT_EQ(broker.registerCreator(106, https).getCode(), 2000u);
    // Only the configuration is set, so the lookups can see the rescan value; no store or
    // authentication provider is given.
    broker.setConfig(config.get());

    std::atomic<uint32_t> failures{0};
    std::vector<std::thread> lookups;
    // Even threads ask for JEDI, odd ones for HTTPS, 50 rounds each. With one port set and nothing
    // forced, every answer must be a shared provider.
    for (int thread = 0; thread < 8; ++thread) {
        lookups.emplace_back([&, thread] {
            for (int round = 0; round < 50; ++round) {
                IConnectionSpecProviderPtr provider;
                bool shared = false;
                const QDResult result =
                    thread % 2 == 0 ? broker.getJediProvider({makeAddress()}, {443}, provider, shared)
                                    : broker.getHttpsProvider({makeAddress()}, {443}, provider, shared);
                if (result.getCode() != 2000u || provider == nullptr || !shared) {
                    ++failures;
                }
            }
        });
    }
    // Writes race with the lookups. Several writes may be consumed by one rescan, and a write may
    // still be pending when the threads finish.
    std::thread rescans([&] {
        for (int round = 0; round < 20; ++round) {
            const std::shared_ptr<QDClearEntry> entry =
                config->getPersistentContext().openConnectionInfoEntry();
            if (entry == nullptr || entry->setUInt32("ForceRescan", 1).getCode() != 2000u) {
                ++failures;
            }
        }
    });
    for (std::thread& thread : lookups) {
        thread.join();
    }
    rescans.join();
    EXPECT_EQ(failures, 0u);

    // One more lookup each consumes a rescan still pending; its answer is the live singleton.
    for (const auto& [creator, lookup] : {std::make_pair(jedi, &JSpecProviderBroker::getJediProvider),
                                          std::make_pair(https, &JSpecProviderBroker::getHttpsProvider)}) {
        IConnectionSpecProviderPtr live;
        bool shared = false;
        ASSERT_EQ((broker.*lookup)({makeAddress()}, {443}, live, shared).getCode(), 2000u);
        for (const auto& provider : creator->made()) {
            // Each provider is created through the started path exactly once, whether it became
            // the singleton or replaced one.
            EXPECT_EQ(provider->starts, 1u);
            EXPECT_EQ(provider->stops, provider == live ? 0u : 1u);
        }
    }
    // Shutdown stops the live singletons, so every provider made ends with exactly one stop.
    broker.shutdown();
    for (const auto& creator : {jedi, https}) {
        for (const auto& provider : creator->made()) {
            EXPECT_EQ(provider->stops, 1u);
        }
    }
}

}  // namespace
}  // namespace sockets::jinet
