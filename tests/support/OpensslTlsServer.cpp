#include "tests/support/OpensslTlsServer.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qdtest {

namespace {

bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return static_cast<bool>(file.flush());
}

}  // namespace

OpensslTlsServer::~OpensslTlsServer() {
    _process.stop();
    if (!_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }
}

bool OpensslTlsServer::start(const TestCertificate& leaf, const std::vector<const TestCertificate*>& chain,
                             const std::vector<std::string>& arguments) {
    if (_folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qd-tls-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return false;
        }
        _folder = pattern;
    }
    const std::filesystem::path folder(_folder);
    std::string chainPem;
    for (const TestCertificate* certificate : chain) {
        chainPem += certificate->pem();
    }
    if (!writeText(folder / "leaf.pem", leaf.pem()) ||
        !writeText(folder / "key.pem", leaf.key().privateKeyPem()) ||
        !writeText(folder / "chain.pem", chainPem)) {
        return false;
    }
    std::vector<std::string> words{"s_server"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"-accept", "127.0.0.1:0", "-cert", (folder / "leaf.pem").string(), "-key",
                               (folder / "key.pem").string()});
    if (!chain.empty()) {
        words.insert(words.end(), {"-cert_chain", (folder / "chain.pem").string()});
    }
    if (!_process.start(words)) {
        return false;
    }
    _port = _process.waitForAcceptPort();
    return _port != 0;
}

}  // namespace qdtest
