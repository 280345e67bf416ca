/*
 * Tests the list installer against a host that only records calls and answers chosen error codes
 * by id. It covers in-place replacement by id, installers always appended, a null service rejected
 * with 2005, an empty list installing nothing, and a run stopping at the first failure.
 */
#include "sockets/jinet/interface/JSimpleServiceInstaller.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetConfigInstaller.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"
#include "sockets/jinet/interface/testing/JRecordingServices.h"

namespace sockets::jinet {
namespace {

// A host that keeps nothing: it records what it is asked to install and answers each id as told.
class RecordingHost : public IJInetServiceHost {
public:
    QDResult installService(const IJInetServicePtr& service) override {
        // Recording before answering puts the failing service in installed too, which
        // StopsAtTheFirstFailure relies on.
        installed.push_back(service);
        const auto answer = answers.find(service->getServiceId());
        return answer == answers.end() ? QDResult(QDError::eNoError) : QD_ERROR_OCCURRED(answer->second);
    }
    IJInetServicePtr getService(uint32_t /*id*/) override { return nullptr; }

    std::map<uint32_t, QDResultCode> answers;  // by service id; 2000 for the others
    std::vector<IJInetServicePtr> installed;   // in the order asked
};

std::shared_ptr<JInetProductConfig> product(const char* path) {
    // Only the path differs between the product configurations made here.
    return std::make_shared<JInetProductConfig>(1, 1, path, "", "", false, true);
}

TEST(JSimpleServiceInstaller, AServiceReplacesItsIdInPlaceAndInstallersAreAppended) {
    JSimpleServiceInstaller installer;
    EXPECT_EQ(installer.getServiceId(), 0u);
    const auto configInstaller = std::make_shared<JInetConfigInstaller>();
    const auto storage = std::make_shared<JInetPersistentRegistryStorage>();
    const auto testProduct = product("Software/Vantor/TestProduct");
    const auto laterInstaller = std::make_shared<JInetConfigInstaller>();
    for (const IJInetServicePtr& service :
         std::vector<IJInetServicePtr>{configInstaller, storage, testProduct, laterInstaller}) {
        ASSERT_EQ(installer.addService(service).getCode(), 2000u);
    }

    const auto ownProduct = product("Software/Vantor/OwnProduct");
    const auto lastInstaller = std::make_shared<JInetConfigInstaller>();
    // ownProduct takes testProduct's third slot, while lastInstaller goes to the end even though
    // installers are already listed.
    EXPECT_EQ(installer.addService(ownProduct).getCode(), 2000u);
    EXPECT_EQ(installer.addService(lastInstaller).getCode(), 2000u);
    // A null service is refused with 2005 and leaves the list unchanged, as the install order
    // below shows.
    EXPECT_EQ(installer.addService(nullptr).getCode(), 2005u);

    RecordingHost host;
    ASSERT_EQ(installer.install(&host).getCode(), 2000u);
    // testProduct is gone, and the three installers keep their add order.
    EXPECT_EQ(host.installed, (std::vector<IJInetServicePtr>{configInstaller, storage, ownProduct,
                                                             laterInstaller, lastInstaller}));
}

TEST(JSimpleServiceInstaller, StopsAtTheFirstFailure) {
    JSimpleServiceInstaller installer;
    RecordingHost host;
    // An empty list succeeds without asking the host anything.
    EXPECT_EQ(installer.install(&host).getCode(), 2000u);
    EXPECT_TRUE(host.installed.empty());

    const auto storage = std::make_shared<JInetPersistentRegistryStorage>();
    const auto first = product("Software/Vantor/TestProduct");
    const auto after = std::make_shared<JInetConfigInstaller>();
    ASSERT_EQ(installer.addService(first).getCode(), 2000u);
    ASSERT_EQ(installer.addService(storage).getCode(), 2000u);
    ASSERT_EQ(installer.addService(after).getCode(), 2000u);
    // The expectations show 406 is storage's id: install reports its 2009 (eExists), and "after"
    // is never asked.
    host.answers[406] = QDError::eExists;

    const QDResult installed = installer.install(&host);

    EXPECT_EQ(installed.getCode(), 2009u);
    EXPECT_EQ(host.installed, (std::vector<IJInetServicePtr>{first, storage}));
}

}  // namespace
}  // namespace sockets::jinet
