/*
 * Writes the leaf, its key and the chain into a temporary folder, runs s_server on them and
 * records the port it listens on.
 */
#include "tests/support/OpensslTlsServer.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/TemporaryFiles.h"

namespace qdtest {

OpensslTlsServer::~OpensslTlsServer() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

bool OpensslTlsServer::start(const TestCertificate& leaf, const std::vector<const TestCertificate*>& chain,
                             const std::vector<std::string>& arguments, const std::string& accept) {
    // The folder is made once and reused by later starts, whose files overwrite the earlier ones.
    if (_folder.empty() && !makeTemporaryFolder("qd-tls", _folder)) {
        return false;
    }
    const std::filesystem::path folder(_folder);
    std::string chainPem;
    for (const TestCertificate* certificate : chain) {
        chainPem += certificate->pem();
    }
    if (!writeTextFile(folder / "leaf.pem", leaf.pem()) ||
        !writeTextFile(folder / "key.pem", leaf.key().privateKeyPem()) ||
        !writeTextFile(folder / "chain.pem", chainPem)) {
        return false;
    }
    std::vector<std::string> words{"s_server"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"-accept", accept, "-cert", (folder / "leaf.pem").string(), "-key",
                               (folder / "key.pem").string()});
    // "-cert_chain" is passed only when there is a chain, so an empty chain sends the leaf alone.
    if (!chain.empty()) {
        words.insert(words.end(), {"-cert_chain", (folder / "chain.pem").string()});
    }
    if (!_process.start(words)) {
        return false;
    }
    // With a port of its own, s_server announces a bare "ACCEPT" line once it listens.
    const size_t colon = accept.rfind(':');
    const long fixedPort =
        colon != std::string::npos ? std::strtol(accept.c_str() + colon + 1, nullptr, 10) : 0;
    if (fixedPort > 0 && fixedPort <= 65535) {
        std::string line;
        if (!_process.waitForLine("ACCEPT", line)) {
            return false;
        }
        _port = static_cast<uint16_t>(fixedPort);
        return true;
    }
    // A value of 0 here means no port was announced within the default wait.
    _port = _process.waitForAcceptPort();
    return _port != 0;
}

}  // namespace qdtest
