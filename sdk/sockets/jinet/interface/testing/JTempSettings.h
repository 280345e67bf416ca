// Test helper: a machine faked down to its preferences and network interfaces in a temporary
// folder, so that settings entries, the machine-bound key of the protected ones included, are this
// test's own and go with it; and configurations whose persistent context opens them under a test
// product. For test programs only.
#pragma once

#include <memory>

#include "platform/network/HardwareAddresses.h"
#include "platform/prefs/PrefsLocation.h"
#include "platform/sysinfo/FileSystemRoots.h"
#include "platform/testing/FakeTree.h"
#include "qdrt/registry/QDRegEntry.h"
#include "qdrt/registry/testing/QDEncryptedEntryTestPeer.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"

namespace sockets::jinet::testing {

class JTempSettings {
public:
    // The registry path of the test product.
    static constexpr char kProductPath[] = "Software/Vantor/TestProduct";

    JTempSettings() {
        tree_.makeFolder("sys/class/net");
        QDEncryptedEntryTestPeer::forgetSystemBoundKey();
    }
    ~JTempSettings() { QDEncryptedEntryTestPeer::forgetSystemBoundKey(); }
    JTempSettings(const JTempSettings&) = delete;
    JTempSettings& operator=(const JTempSettings&) = delete;

    // The test product, its settings in scope.
    static IJInetProductConfigPtr product(TEntry scope) {
        return std::make_shared<JInetProductConfig>(scope, 1, kProductPath, "", "", false, false);
    }

    // A configuration with the registry storage and the test product (scope 1, this user).
    static std::shared_ptr<JInetConfig> config() {
        auto config = std::make_shared<JInetConfig>();
        (void)config->setPersistentStorage(std::make_shared<JInetPersistentRegistryStorage>());
        (void)config->setProductConfig(product(1));
        return config;
    }

private:
    platform::testing::FakeTree tree_;
    platform::sysinfo::ScopedFileSystemRoots roots_{tree_.path("sys"), tree_.path("proc")};
    platform::network::ScopedPermanentAddressReader noPermanentAddresses_{nullptr};
    platform::prefs::ScopedPrefsFolders folders_{{tree_.path("user"), tree_.path("system"), "host"}};
};

}  // namespace sockets::jinet::testing
