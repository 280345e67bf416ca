#include "sockets/jinet/interface/JInetInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/address/JAddressResolver.h"
#include "sockets/jinet/interface/IJInetServiceHost.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/interface/JInetInstallableServiceBase.h"
#include "sockets/jinet/interface/JInetPersistentRegistryStorage.h"
#include "sockets/jinet/interface/JInetProductConfig.h"

namespace sockets::jinet {
namespace {

// A service of any id that is none of the classes the ids stand for.
class PlainService : public IJInetService {
public:
    explicit PlainService(uint32_t id) : id_(id) {}
    uint32_t getServiceId() const override { return id_; }

private:
    uint32_t id_;
};

// A TLS connector factory under either of the two ids.
class IdleSslFactory : public ISslConnectorFactory {
public:
    explicit IdleSslFactory(uint32_t id) : id_(id) {}
    uint32_t getServiceId() const override { return id_; }
    QDResult createConnectorStage(const QDMemBlock& /*serverId*/, const QDString& /*hostName*/,
                                  JConnectorStageBasePtr& out) override {
        out.reset();
        return QDError::eNotImplemented;
    }

private:
    uint32_t id_;
};

class NullMonitorFactory : public ISocketIoMonitorFactory {
public:
    uint32_t getServiceId() const override { return 301; }
    std::shared_ptr<jscheduler::ISocketIoMonitor> createIoMonitor() override { return nullptr; }
};

// An installer that puts its services into the host through the base's installing operation.
class ListInstaller : public JInetInstallableServiceBase {
public:
    ListInstaller(std::vector<IJInetServicePtr> services, std::vector<std::string> names)
        : services_(std::move(services)), names_(std::move(names)) {}

    QDResult install(IJInetServiceHost* host) override {
        hosts.push_back(host);
        for (size_t i = 0; i < services_.size(); ++i) {
            QD_RETURN_IF_ERROR(installService(host, services_[i], names_[i].c_str()));
        }
        return QDError::eNoError;
    }

    std::vector<IJInetServiceHost*> hosts;

private:
    std::vector<IJInetServicePtr> services_;
    std::vector<std::string> names_;
};

std::shared_ptr<JInetProductConfig> testProduct() {
    return std::make_shared<JInetProductConfig>(1, 1, "Software/Vantor/TestProduct",
                                                "Software/Vantor/TestProduct_old", "https://www.example.com",
                                                false, true);
}

TEST(JInetInstance, RefusesNullServicesAndIdsWithoutASlot) {
    JInetInstance instance;
    EXPECT_EQ(instance.installService(nullptr).getCode(), 2002u);
    for (const uint32_t id : {1u, 250u, 350u, 409u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(instance.installService(std::make_shared<PlainService>(id)).getCode(), 2018u);
        EXPECT_EQ(instance.getService(id), nullptr);
    }
}

TEST(JInetInstance, KeepsTheFirstConfiguration) {
    JInetInstance instance;
    const auto first = std::make_shared<JInetConfig>();
    ASSERT_EQ(instance.installService(first).getCode(), 2000u);
    EXPECT_EQ(instance.installService(std::make_shared<JInetConfig>()).getCode(), 2009u);
    EXPECT_EQ(instance.getService(401), first);
    // An id claimed by a service of another class is refused, not taken for the class.
    JInetInstance other;
    EXPECT_EQ(other.installService(std::make_shared<PlainService>(401)).getCode(), 2005u);
    EXPECT_EQ(other.getService(401), nullptr);
}

TEST(JInetInstance, TheConfigurationsServicesNeedAConfigurationAndFillEachSlotOnce) {
    const std::vector<IJInetServicePtr> services = {testProduct(),
                                                    std::make_shared<JInetPersistentRegistryStorage>(),
                                                    std::make_shared<NullMonitorFactory>(),
                                                    std::make_shared<JAddressResolver>(),
                                                    std::make_shared<IdleSslFactory>(121),
                                                    std::make_shared<IdleSslFactory>(122)};
    JInetInstance instance;
    for (const IJInetServicePtr& service : services) {
        SCOPED_TRACE(service->getServiceId());
        EXPECT_EQ(instance.installService(service).getCode(), 2008u);
        EXPECT_EQ(instance.getService(service->getServiceId()), nullptr);
    }

    const auto config = std::make_shared<JInetConfig>();
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    EXPECT_FALSE(config->hasFakeSslConnectorFactory());
    EXPECT_FALSE(config->hasSslConnectorFactory());
    for (const IJInetServicePtr& service : services) {
        SCOPED_TRACE(service->getServiceId());
        EXPECT_EQ(instance.installService(service).getCode(), 2000u);
        EXPECT_EQ(instance.getService(service->getServiceId()), service);
        EXPECT_EQ(instance.installService(service).getCode(), 2009u);
        EXPECT_EQ(instance.installService(std::make_shared<PlainService>(service->getServiceId())).getCode(),
                  2005u);
    }
    EXPECT_EQ(config->getProductConfig(), services[0]);
    EXPECT_EQ(config->getPersistentStorage(), services[1]);
    EXPECT_EQ(config->getIoMonitorFactory(), services[2]);
    EXPECT_EQ(config->getAddressResolver(), services[3]);
    EXPECT_EQ(config->getFakeSslConnectorFactory(), services[4]);
    EXPECT_EQ(config->getSslConnectorFactory(), services[5]);
    EXPECT_TRUE(config->hasFakeSslConnectorFactory());
    EXPECT_TRUE(config->hasSslConnectorFactory());
}

class JInetInstallableServiceBaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log_.attach()); }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const QDLogCapture::Record& record : log_.records()) {
            out.push_back(std::to_string(record.level) + " " + record.message);
        }
        return out;
    }

    QDLogCapture log_;
};

TEST_F(JInetInstallableServiceBaseTest, AnInstallerRunsWithTheInstanceAsHostAndLogsEachService) {
    JInetInstance instance;
    const auto config = std::make_shared<JInetConfig>();
    const auto installer = std::make_shared<ListInstaller>(
        std::vector<IJInetServicePtr>{config, testProduct()},
        std::vector<std::string>{"JInet Configuration", "Product configuration"});
    EXPECT_EQ(installer->getServiceId(), 0u);
    log_.clear();

    ASSERT_EQ(instance.installService(installer).getCode(), 2000u);

    EXPECT_EQ(installer->hosts, std::vector<IJInetServiceHost*>{&instance});
    EXPECT_EQ(instance.getService(401), config);
    EXPECT_EQ(lines(), (std::vector<std::string>{"1 Installing service JInet Configuration",
                                                 "1 Installing service Product configuration"}));
}

TEST_F(JInetInstallableServiceBaseTest, ReportsServicesAlreadyThereAndFailedInstallations) {
    JInetInstance instance;
    const auto storage = std::make_shared<JInetPersistentRegistryStorage>();
    const auto config = std::make_shared<JInetConfig>();
    log_.clear();

    const QDResult withoutConfig = JInetInstallableServiceBase::installService(&instance, storage, "Storage");
    EXPECT_EQ(withoutConfig.getCode(), 2008u);
    ASSERT_EQ(instance.installService(config).getCode(), 2000u);
    EXPECT_EQ(JInetInstallableServiceBase::installService(&instance, storage, "Storage").getCode(), 2000u);
    EXPECT_EQ(JInetInstallableServiceBase::installService(&instance, storage, "Storage").getCode(), 2009u);

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "1 Installing service Storage", "2 Failed to install service Storage",
                           "1 Installing service Storage", "1 Service Storage already installed"}));
}

TEST_F(JInetInstallableServiceBaseTest, AnInstallersFailureIsTheInstancesAnswer) {
    JInetInstance instance;
    const auto installer = std::make_shared<ListInstaller>(std::vector<IJInetServicePtr>{testProduct()},
                                                           std::vector<std::string>{"Product configuration"});
    const QDResult result = instance.installService(installer);
    EXPECT_EQ(result.getCode(), 2008u);
    EXPECT_NE(std::string(result.getText()).find("Error returned"), std::string::npos) << result.getText();
}

}  // namespace
}  // namespace sockets::jinet
