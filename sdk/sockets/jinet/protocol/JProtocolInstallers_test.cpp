/*
 * Runs the protocol installers against a recording host and checks which services each one
 * installs, in what order, under which log names, and what a taken id, a refusal, a failed
 * allocation or a proxy host holding "@" does. RecordingHost runs a nested installer with itself
 * as host, records every other installation, can refuse the n-th, and passes the rest to a real
 * network instance, so getService answers with what was actually installed. attemptsOf pairs each
 * recorded attempt with the matching "Installing service" log line. It describes the service by id
 * and class and, for JEDI spec-provider creators, by the imitation TLS preference read from a
 * provider built for port 443. Each case uses a fresh host and a cleared log.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "qdrt/core/QDResultMacros.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "sockets/jinet/cda/JConnSpecProviderCreatorT.h"
#include "sockets/jinet/cda/JConnSpecProviderExplicit.h"
#include "sockets/jinet/cda/JConnSpecProviderExplicitCreatorBase.h"
#include "sockets/jinet/interface/JFfoSocketProviderCreator.h"
#include "sockets/jinet/interface/JHttpsSocketProviderCreator.h"
#include "sockets/jinet/interface/JInetInstance.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jinet/interface/JInetServiceId.h"
#include "sockets/jinet/interface/JJediSocketProviderCreator.h"
#include "sockets/jinet/interface/JProbeSocketProviderCreator.h"
#include "sockets/jinet/interface/JReuseSocketProviderCreator.h"
#include "sockets/jinet/interface/JUdpSocketProviderCreator.h"
#include "sockets/jinet/interface/JWebSocketSocketProviderCreator.h"
#include "sockets/jinet/protocol/JHttpsInstaller.h"
#include "sockets/jinet/protocol/JHttpsInstallerExplicitSpec.h"
#include "sockets/jinet/protocol/JInetProtocolJedi.h"
#include "sockets/jinet/protocol/JJediInstaller.h"
#include "sockets/jinet/protocol/JJediInstallerExplicitSpec.h"
#include "sockets/jinet/protocol/JReuseInstaller.h"
#include "sockets/jinet/protocol/JUdpInstaller.h"
#include "sockets/jinet/protocol/JUdpInstallerDirect.h"

namespace sockets::jinet {
namespace {

// The explicit installers' spec: direct HTTPS to port 443 (the port the creators are asked for).
ConnectionSpec publicSpec() {
    ConnectionSpec spec;
    spec.type = eConnectionDirect;
    spec.protocol = eProtocolHttps;
    spec.port = 443;
    // Rank 300 comes back as the converted spec's rank level, which the shared-spec test checks.
    spec.rank = 300;
    return spec;
}

// The classes an installer makes, by name.
std::string classOf(const IJInetService& service) {
    // Only classes made by the installers under test are listed; each type appears once, so the
    // first match is the only one.
    static const std::vector<std::pair<std::type_index, const char*>> kClasses = {
        {typeid(JConnSpecProviderJediCreator), "JConnSpecProviderJediCreator"},
        {typeid(JConnSpecProviderJediCachedCreator), "JConnSpecProviderJediCachedCreator"},
        {typeid(JConnSpecProviderJediDirectCreator), "JConnSpecProviderJediDirectCreator"},
        {typeid(JConnSpecProviderUdpFakeCreator), "JConnSpecProviderUdpFakeCreator"},
        {typeid(JConnSpecProviderUdpDirectCreator), "JConnSpecProviderUdpDirectCreator"},
        {typeid(JConnSpecProviderHttpsCreator), "JConnSpecProviderHttpsCreator"},
        {typeid(JConnSpecProviderHttpsDirectCreator), "JConnSpecProviderHttpsDirectCreator"},
        {typeid(JConnSpecProviderJediExplicitCreator), "JConnSpecProviderJediExplicitCreator"},
        {typeid(JConnSpecProviderJediExplicitCachedCreator), "JConnSpecProviderJediExplicitCachedCreator"},
        {typeid(JConnSpecProviderJediExplicitDirectCreator), "JConnSpecProviderJediExplicitDirectCreator"},
        {typeid(JConnSpecProviderHttpsExplicitCreator), "JConnSpecProviderHttpsExplicitCreator"},
        {typeid(JConnSpecProviderHttpsExplicitDirectCreator), "JConnSpecProviderHttpsExplicitDirectCreator"},
        {typeid(JJediSocketProviderCreator), "JJediSocketProviderCreator"},
        {typeid(JUdpSocketProviderCreator), "JUdpSocketProviderCreator"},
        {typeid(JProbeSocketProviderCreator), "JProbeSocketProviderCreator"},
        {typeid(JFfoSocketProviderCreator), "JFfoSocketProviderCreator"},
        {typeid(JReuseSocketProviderCreator), "JReuseSocketProviderCreator"},
        {typeid(JHttpsSocketProviderCreator), "JHttpsSocketProviderCreator"},
        {typeid(JWebSocketSocketProviderCreator), "JWebSocketSocketProviderCreator"},
        {typeid(JHttpsInstallerExplicitSpec), "JHttpsInstallerExplicitSpec"},
        {typeid(JJediInstallerExplicitSpec), "JJediInstallerExplicitSpec"},
    };
    for (const auto& [type, name] : kClasses) {
        if (type == typeid(service)) {
            return name;
        }
    }
    // An unlisted class falls back to the implementation's type name, so an unexpected service
    // shows up in the failure output instead of matching any expected attempt.
    return typeid(service).name();
}

// For a JEDI spec-provider creator, whether the protocol objects of its providers prefer the
// imitation TLS connector ("imitation 1" or "imitation 0"); empty for any other service.
std::string flagOf(IJInetService& service) {
    // A service that is not a spec-provider creator gives an empty flag; otherwise a provider is
    // made for port 443 and its spec compiler is asked.
    auto* const creator = dynamic_cast<IConnectionSpecProviderCreator*>(&service);
    const IConnectionSpecProviderPtr provider = creator != nullptr ? creator->createProvider({443}) : nullptr;
    const auto* const jedi =
        provider != nullptr ? dynamic_cast<JInetProtocolJedi*>(provider->getSpecCompiler()) : nullptr;
    // The leading space lets the result be appended directly after "<id> <class>".
    return jedi == nullptr ? "" : jedi->prefersImitationTls() ? " imitation 1" : " imitation 0";
}

// A network instance that runs installers with itself as host, records each other installation
// it is asked for and can refuse the n-th.
class RecordingHost : public IJInetServiceHost {
public:
    struct Installation {
        IJInetServicePtr service;
        bool refused;
    };

    explicit RecordingHost(size_t refuseAt = 0) : refuseAt_(refuseAt) {}

    // Installer services are run, not recorded: their install calls back into this host, so the
    // rows they install arrive here as ordinary attempts.
    QDResult installService(const IJInetServicePtr& service) override {
        if (service->getServiceId() == eServiceInstaller) {
            return std::dynamic_pointer_cast<IJInetInstallableService>(service)->install(this);
        }
        // Before the push, the attempt's 1-based number is attempts.size() + 1. With refuseAt 2
        // the second recorded attempt is refused; with 0 none is, since that number is at least 1.
        attempts.push_back({service, attempts.size() + 1 == refuseAt_});
        if (attempts.back().refused) {
            // A refused service never reaches the instance, so its id stays free for a later
            // installer, as the refusal cases expect.
            return QD_ERROR_OCCURRED(QDError::eNotFound);
        }
        // Accepted services go to a real network instance, which getService answers from.
        return instance_.installService(service);
    }
    IJInetServicePtr getService(uint32_t id) override { return instance_.getService(id); }

    // Every non-installer installation in arrival order, refused ones included.
    std::vector<Installation> attempts;

private:
    const size_t refuseAt_;  // 1-based; 0 refuses none
    JInetInstance instance_;
};

// An installer and the code its install must answer.
struct Step {
    IJInetServicePtr installer;
    // The result expected from running the installer through the host: eNotFound where the host
    // refuses one of its rows.
    QDResultCode code = QDError::eNoError;
};

// One installation attempt: the service as "<id> <class>[ imitation 0|1]", its name, and whether
// the host refused it.
struct Attempt {
    std::string service;
    std::string name;
    bool refused = false;

    bool operator==(const Attempt& other) const {
        return service == other.service && name == other.name && refused == other.refused;
    }
};

// Printed by gtest when the attempt vectors differ; refused attempts end in " refused".
std::ostream& operator<<(std::ostream& out, const Attempt& attempt) {
    return out << attempt.service << " \"" << attempt.name << "\"" << (attempt.refused ? " refused" : "");
}

class JProtocolInstallersTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(log_.attach()); }

    // The lines installService logs, in order.
    std::vector<std::string> serviceLines() const {
        std::vector<std::string> lines;
        for (const std::string& message : log_.messages()) {
            // "ervice " matches the "Installing service " and "Failed to install service " lines
            // alike; all other lines are dropped.
            if (message.find("ervice ") != std::string::npos) {
                lines.push_back(message);
            }
        }
        return lines;
    }

    // The host's attempts in order, each named by its "Installing service %s" line.
    std::vector<Attempt> attemptsOf(const RecordingHost& host) const {
        const std::string installing = "Installing service ";
        std::vector<std::string> names;
        for (const std::string& line : serviceLines()) {
            // rfind at 0 is a prefix test. Only installing lines give names, so a refused attempt
            // is named by its installing line, not by its failure line.
            if (line.rfind(installing, 0) == 0) {
                names.push_back(line.substr(installing.size()));
            }
        }
        std::vector<Attempt> attempts;
        // Attempts and names are paired by index. A missing line reads "(no line)", so the
        // comparison fails instead of indexing past the names.
        for (size_t index = 0; index < host.attempts.size(); ++index) {
            IJInetService& service = *host.attempts[index].service;
            attempts.push_back(
                {std::to_string(service.getServiceId()) + " " + classOf(service) + flagOf(service),
                 index < names.size() ? names[index] : "(no line)", host.attempts[index].refused});
        }
        return attempts;
    }

    QDLogCapture log_;
};

// Installers one after the other into one host, against the installations the host was asked for:
// a taken id is skipped without a line, so the first installer under an id keeps it.
TEST_F(JProtocolInstallersTest, InstallOrders) {
    namespace api = JInetInterface;
    // The caller's spec for the explicit HTTPS installer, shared by the cases that need it.
    const auto spec = std::make_shared<ConnectionSpec>(publicSpec());
    // The three socket-provider creators that every JEDI case expects after its spec-provider
    // creators.
    const Attempt jediSockets[] = {
        {"108 JJediSocketProviderCreator", "JEDI socket provider"},
        {"110 JProbeSocketProviderCreator", "Probe socket provider"},
        {"111 JFfoSocketProviderCreator", "FFO socket provider"},
    };
    // Each case runs its installers in order into one host that refuses its refuseAt-th recorded
    // attempt. attempts lists every recorded installation with its log name. For example, in
    // "reuse, then JEDI" the reuse installer takes 102 (imitation 1) and 112, so JEDI adds 100,
    // 101 and the socket creators but not 102. The flag cases show that only the low byte counts:
    // 0x100 gives imitation 0 and 0x101 gives imitation 1.
    const struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t refuseAt;
        std::vector<Attempt> attempts;
    } cases[] = {
        {"reuse, then JEDI keeps the reuse installer's direct creator",
         {{api::createReuseInstaller()}, {api::createJediInstaller(false)}},
         0,
         {{"102 JConnSpecProviderJediDirectCreator imitation 1", "JEDI direct spec provider"},
          {"112 JReuseSocketProviderCreator", "Reuse socket provider"},
          {"100 JConnSpecProviderJediCreator imitation 0", "JEDI spec provider"},
          {"101 JConnSpecProviderJediCachedCreator imitation 0", "JEDI cached spec provider"},
          jediSockets[0],
          jediSockets[1],
          jediSockets[2]}},
        {"JEDI twice installs once",
         {{api::createJediInstaller(true)}, {api::createJediInstaller(false)}},
         0,
         {{"100 JConnSpecProviderJediCreator imitation 1", "JEDI spec provider"},
          {"101 JConnSpecProviderJediCachedCreator imitation 1", "JEDI cached spec provider"},
          {"102 JConnSpecProviderJediDirectCreator imitation 1", "JEDI direct spec provider"},
          jediSockets[0],
          jediSockets[1],
          jediSockets[2]}},
        {"JEDI passes only the low byte of its flag, then reuse adds its socket provider",
         {{std::make_shared<JJediInstaller>(0x100u)}, {api::createReuseInstaller()}},
         0,
         {{"100 JConnSpecProviderJediCreator imitation 0", "JEDI spec provider"},
          {"101 JConnSpecProviderJediCachedCreator imitation 0", "JEDI cached spec provider"},
          {"102 JConnSpecProviderJediDirectCreator imitation 0", "JEDI direct spec provider"},
          jediSockets[0],
          jediSockets[1],
          jediSockets[2],
          {"112 JReuseSocketProviderCreator", "Reuse socket provider"}}},
        {"explicit JEDI (low byte set), then JEDI adds nothing",
         {{std::make_shared<JJediInstallerExplicitSpec>(publicSpec(), 0x101u)},
          {api::createJediInstaller(false)}},
         0,
         {{"100 JConnSpecProviderJediExplicitCreator imitation 1", "JEDI spec provider"},
          {"101 JConnSpecProviderJediExplicitCachedCreator imitation 1", "JEDI cached spec provider"},
          {"102 JConnSpecProviderJediExplicitDirectCreator imitation 1", "JEDI direct spec provider"},
          jediSockets[0],
          jediSockets[1],
          jediSockets[2]}},
        {"HTTPS, then explicit HTTPS adds nothing",
         {{api::createHttpsInstaller()}, {api::createHttpsInstallerExplicitSpec(spec)}},
         0,
         {{"106 JConnSpecProviderHttpsCreator", "HTTPS spec provider"},
          {"107 JConnSpecProviderHttpsDirectCreator", "HTTPS direct spec provider"},
          {"114 JHttpsSocketProviderCreator", "HTTPS socket provider"},
          {"115 JWebSocketSocketProviderCreator", "WebSocket socket provider"}}},
        {"explicit HTTPS, then HTTPS adds only the WebSocket creator",
         {{api::createHttpsInstallerExplicitSpec(spec)}, {api::createHttpsInstaller()}},
         0,
         {{"106 JConnSpecProviderHttpsExplicitCreator", "HTTPS spec provider"},
          {"107 JConnSpecProviderHttpsExplicitDirectCreator", "HTTPS direct spec provider"},
          {"114 JHttpsSocketProviderCreator", "HTTPS socket provider"},
          {"115 JWebSocketSocketProviderCreator", "WebSocket socket provider"}}},
        {"UDP first decides the UDP spec provider",
         {{api::createUdpInstaller()}, {api::createUdpInstallerDirect()}},
         0,
         {{"103 JConnSpecProviderUdpFakeCreator", "UDP spec provider"},
          {"109 JUdpSocketProviderCreator", "UDP socket provider"}}},
        {"direct UDP first decides the UDP spec provider",
         {{api::createUdpInstallerDirect()}, {api::createUdpInstaller()}},
         0,
         {{"103 JConnSpecProviderUdpDirectCreator", "UDP spec provider"},
          {"109 JUdpSocketProviderCreator", "UDP socket provider"}}},
        {"a refusal at the second row stops the installer and keeps the first",
         {{api::createHttpsInstaller(), QDError::eNotFound}},
         2,
         {{"106 JConnSpecProviderHttpsCreator", "HTTPS spec provider"},
          {"107 JConnSpecProviderHttpsDirectCreator", "HTTPS direct spec provider", true}}},
        {"after a refusal the installer installs the rest",
         {{api::createUdpInstaller(), QDError::eNotFound}, {api::createUdpInstaller()}},
         2,
         {{"103 JConnSpecProviderUdpFakeCreator", "UDP spec provider"},
          {"109 JUdpSocketProviderCreator", "UDP socket provider", true},
          {"109 JUdpSocketProviderCreator", "UDP socket provider"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        RecordingHost host(c.refuseAt);
        for (const Step& s : c.steps) {
            ASSERT_NE(s.installer, nullptr);
            // Each installer is expected to report service id 0.
            EXPECT_EQ(s.installer->getServiceId(), 0u);
            // The installer's own result: a refusal by the host comes back as the installer's
            // code, eNotFound, and ends that installer's walk.
            EXPECT_EQ(host.installService(s.installer).getCode(), s.code);
        }
        EXPECT_EQ(attemptsOf(host), c.attempts);
        // Expected log: one installing line per attempt, followed by a failure line where it was
        // refused. Skipped ids add nothing, which is how "without a line" is checked.
        std::vector<std::string> lines;
        for (const Attempt& attempt : c.attempts) {
            lines.push_back("Installing service " + attempt.name);
            if (attempt.refused) {
                lines.push_back("Failed to install service " + attempt.name);
            }
        }
        EXPECT_EQ(serviceLines(), lines);
        // Each accepted attempt must still be the service held under its id, so no later installer
        // replaced it. In the retry-after-refusal case the refused object is skipped, and the
        // retry's service is the one held.
        for (const RecordingHost::Installation& attempt : host.attempts) {
            if (!attempt.refused) {
                EXPECT_EQ(host.getService(attempt.service->getServiceId()), attempt.service);
            }
        }
    }
}

// An installer whose second row's service cannot be allocated.
class StarvedInstaller : public JProtocolInstallerBase {
protected:
    // The middle row's create returns an empty pointer, as a failed allocation would; row<T> with
    // no extra arguments makes the other two.
    TInstallerRows rows() const override {
        return {
            row<JHttpsSocketProviderCreator>(eServiceHttpsSocketProviderCreator, "HTTPS socket provider"),
            {eServiceUdpSocketProviderCreator, "UDP socket provider", [] { return IJInetServicePtr(); }},
            row<JProbeSocketProviderCreator>(eServiceProbeSocketProviderCreator, "Probe socket provider"),
        };
    }
};

TEST_F(JProtocolInstallersTest, AServiceThatCannotBeAllocatedStopsTheInstallerWith2004) {
    RecordingHost host;
    EXPECT_EQ(host.installService(std::make_shared<StarvedInstaller>()).getCode(), 2004u);
    // Only the first row is recorded: the empty service is never passed to the host and the third
    // row is never reached.
    const std::vector<Attempt> installed = {{"114 JHttpsSocketProviderCreator", "HTTPS socket provider"}};
    EXPECT_EQ(attemptsOf(host), installed);
    EXPECT_NE(host.getService(eServiceHttpsSocketProviderCreator), nullptr);
    // The probe creator is absent because the walk ended at the second row.
    EXPECT_EQ(host.getService(eServiceProbeSocketProviderCreator), nullptr);
}

// The explicit installers convert the public spec once: the installer and every spec-provider
// creator it installs share that one spec, whose source is Manual.
TEST_F(JProtocolInstallersTest, ExplicitInstallersShareOneManualSpecWithTheirCreators) {
    const auto spec = std::make_shared<ConnectionSpec>(publicSpec());
    const auto https = std::dynamic_pointer_cast<JHttpsInstallerExplicitSpec>(
        JInetInterface::createHttpsInstallerExplicitSpec(spec));
    const auto jedi = std::dynamic_pointer_cast<JJediInstallerExplicitSpec>(
        JInetInterface::createJediInstallerExplicitSpec(spec, true));
    ASSERT_NE(https, nullptr);
    ASSERT_NE(jedi, nullptr);
    EXPECT_EQ(jedi->getPreferImitationTls(), 1u);
    const struct {
        std::shared_ptr<JProtocolInstallerBase> installer;
        JConnectionSpecPtr spec;
        std::vector<uint32_t> creators;
    } cases[] = {{https, https->getSpec(), {106, 107}}, {jedi, jedi->getSpec(), {100, 101, 102}}};
    for (const auto& c : cases) {
        ASSERT_NE(c.spec, nullptr);
        // The conversion marks the spec Manual and keeps the caller's type, port and rank.
        EXPECT_EQ(c.spec->source, eSourceManual);
        EXPECT_EQ(c.spec->type, eConnectionDirect);
        EXPECT_EQ(c.spec->port, 443u);
        EXPECT_EQ(c.spec->rank.level, 300u);
        RecordingHost host;
        ASSERT_EQ(host.installService(c.installer).getCode(), 2000u);
        for (const uint32_t id : c.creators) {
            SCOPED_TRACE(id);
            const auto creator =
                std::dynamic_pointer_cast<IConnectionSpecProviderCreator>(host.getService(id));
            ASSERT_NE(creator, nullptr);
            // Providers are asked for port 443, the port the spec names.
            const auto provider =
                std::dynamic_pointer_cast<JConnSpecProviderExplicit>(creator->createProvider({443}));
            ASSERT_NE(provider, nullptr);
            // Pointer equality: one shared spec, not a copy per creator.
            EXPECT_EQ(provider->getExplicitSpec(), c.spec);
        }
    }
    // The installer keeps its own conversion: changing the caller's spec afterwards changes nothing.
    spec->port = 8443;
    EXPECT_EQ(https->getSpec()->port, 443u);
}

// A caller's spec whose proxy host holds user information is refused by either explicit installer
// before anything is installed: no provider can hand the host to a resolver, a credentials prompt or
// a log line, and the password is in no line logged meanwhile.
TEST_F(JProtocolInstallersTest, AnExplicitSpecWithUserInformationInItsProxyInstallsNothing) {
    // The rows cover "@" before the host with and without a user, a SOCKS proxy, "@" after the
    // host, and a direct spec that still names such a proxy host; all are refused the same way.
    const struct {
        const char* name;
        uint32_t type;
        uint32_t kind;
        const char* host;
    } hosts[] = {
        {"user and password before the address", eConnectionHttpProxy, eProxyHttp, "u:secret@127.0.0.1"},
        {"an empty user", eConnectionHttpProxy, eProxyHttp, "@127.0.0.1"},
        {"a user before a SOCKS proxy", eConnectionSocksProxy, eProxySocks, "secret@sox.example"},
        {"behind the host", eConnectionHttpProxy, eProxyHttp, "proxy.example@secret"},
        {"a direct spec naming such a proxy host", eConnectionDirect, eProxyNone, "u:secret@127.0.0.1"},
    };
    for (const auto& h : hosts) {
        auto spec = std::make_shared<ConnectionSpec>(publicSpec());
        spec->type = h.type;
        spec->proxyKind = h.kind;
        spec->proxyHost = h.host;
        spec->proxyIpv4 = 0x0100007F;  // 127.0.0.1
        spec->proxyPort = 3128;
        // Both explicit installers are built from the same spec. classOf below dereferences each
        // one, so creation must succeed and the refusal is expected only from install.
        for (const IJInetServicePtr& installer :
             {JInetInterface::createHttpsInstallerExplicitSpec(spec),
              JInetInterface::createJediInstallerExplicitSpec(spec, false)}) {
            SCOPED_TRACE(std::string(h.name) + ", " + classOf(*installer));
            // Cleared for each installer, so the password check covers only that installer's
            // lines.
            log_.clear();
            RecordingHost host;

            const QDResult result = host.installService(installer);

            // Code 2017 with the text prefix is the refusal; an empty attempt list shows it came
            // before any row.
            EXPECT_EQ(result.getCode(), 2017u);
            const std::string text = result.getText();
            EXPECT_EQ(text.rfind("Proxy address with user information (\"@\") is not supported", 0), 0u)
                << text;
            EXPECT_TRUE(host.attempts.empty());
            // Every captured line, not only warnings, must be free of the password part of the
            // host.
            for (const std::string& line : log_.messages()) {
                EXPECT_EQ(line.find("secret"), std::string::npos) << line;
            }
        }
    }
}

TEST(JProtocolInstallerEntryPointsTest, ExplicitInstallersOfANullSpecAreEmpty) {
    // A null spec gives no installer at all, rather than one that fails on install.
    EXPECT_EQ(JInetInterface::createHttpsInstallerExplicitSpec(nullptr), nullptr);
    EXPECT_EQ(JInetInterface::createJediInstallerExplicitSpec(nullptr, false), nullptr);
}

}  // namespace
}  // namespace sockets::jinet
