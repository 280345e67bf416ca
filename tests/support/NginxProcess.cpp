#include "tests/support/NginxProcess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/PeerStartup.h"
#include "tests/support/TemporaryFiles.h"

namespace qdtest {

namespace {

// Requests one connection may carry: many more than any benchmark sends (nginx's default closes
// the connection after 1000).
constexpr char kKeepaliveRequests[] = "100000000";
// nginx logs this once it listens and its worker is starting.
constexpr char kReadyNotice[] = "start worker process";

// The server block's settings for TLS, over the certificate files in the folder.
std::string tlsDirectives(const std::filesystem::path& folder, const NginxTls& tls) {
    std::string directives = "        ssl_certificate " + (folder / "server.pem").string() +
                             ";\n"
                             "        ssl_certificate_key " +
                             (folder / "server.key").string() +
                             ";\n"
                             "        ssl_protocols TLSv1.2;\n";
    if (!tls.ciphers.empty()) {
        directives += "        ssl_ciphers " + tls.ciphers + ";\n";
    }
    return directives;
}

// The configuration: paths relative to the prefix (the folder), messages on standard error; tls
// and the added directives close the server block.
std::string configuration(const std::filesystem::path& folder, const std::string& address, uint16_t port,
                          const std::string& tls) {
    return "daemon off;\n"
           "master_process on;\n"
           "worker_processes 1;\n"
           "pid nginx.pid;\n"
           "error_log stderr notice;\n"
           "events { worker_connections 64; }\n"
           "http {\n"
           "    access_log off;\n"
           "    default_type application/octet-stream;\n"
           "    sendfile on;\n"
           "    keepalive_requests " +
           std::string(kKeepaliveRequests) +
           ";\n"
           "    client_body_temp_path client_body_temp;\n"
           "    proxy_temp_path proxy_temp;\n"
           "    fastcgi_temp_path fastcgi_temp;\n"
           "    uwsgi_temp_path uwsgi_temp;\n"
           "    scgi_temp_path scgi_temp;\n"
           "    server {\n"
           "        listen " +
           address + ":" + std::to_string(port) + (tls.empty() ? "" : " ssl") +
           ";\n"
           "        root " +
           (folder / "files").string() + ";\n" + "        location " + NginxProcess::kChunkedPrefix +
           " {\n"
           "            alias " +
           (folder / "files").string() +
           "/;\n"
           "            ssi on;\n"
           "            ssi_types *;\n"
           "        }\n" +
           tls +
           "    }\n"
           "}\n";
}

// Writes size bytes of generated content to path in pieces; false when it cannot.
bool writeGeneratedFile(const std::filesystem::path& path, uint64_t size) {
    constexpr uint64_t kPiece = 26 * 40960;  // a whole number of alphabets, so pieces join seamlessly
    const std::string piece = NginxProcess::generatedContent(kPiece);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    for (uint64_t written = 0; stream && written < size; written += kPiece) {
        stream.write(piece.data(), static_cast<std::streamsize>(std::min(kPiece, size - written)));
    }
    stream.close();
    return static_cast<bool>(stream);
}

}  // namespace

std::string NginxProcess::generatedContent(uint64_t size) {
    std::string content(size, 'a');
    for (uint64_t i = 0; i < size; ++i) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    return content;
}

void NginxProcess::addGeneratedFile(const std::string& name, uint64_t size) {
    _generated[name] = size;
}

NginxProcess::~NginxProcess() {
    _process.stop();
    removeTemporaryFolder(_folder);
}

void NginxProcess::listenOn(const std::string& address) {
    _address = address;
}

void NginxProcess::addServerDirective(const std::string& directive) {
    // A block ("location ... { ... }") ends without one.
    _directives += "        " + directive + (!directive.empty() && directive.back() == '}' ? "\n" : ";\n");
}

bool NginxProcess::start(const std::map<std::string, std::string>& files) {
    return start(files, nullptr);
}

bool NginxProcess::start(const std::map<std::string, std::string>& files, const NginxTls& tls) {
    return start(files, &tls);
}

bool NginxProcess::start(const std::map<std::string, std::string>& files, const NginxTls* tls) {
    if (_port != 0 || !_folder.empty() || (tls != nullptr && tls->leaf == nullptr)) {
        return false;
    }
    if (!makeTemporaryFolder("qd-nginx", _folder)) {
        return false;
    }
    const std::filesystem::path folder(_folder);
    std::error_code failed;
    std::filesystem::create_directory(folder / "files", failed);
    if (failed) {
        return false;
    }
    for (const auto& [name, content] : files) {
        if (!writeTextFile(folder / "files" / name, content)) {
            return false;
        }
    }
    for (const auto& [name, size] : _generated) {
        if (!writeGeneratedFile(folder / "files" / name, size)) {
            return false;
        }
    }
    if (tls != nullptr) {
        std::string chain = tls->leaf->pem();
        for (const TestCertificate* certificate : tls->chain) {
            chain += certificate->pem();
        }
        // The master reads them before it hands connections to the worker; the key is the owner's.
        if (!writeTextFile(folder / "server.pem", chain) ||
            !writeTextFile(folder / "server.key", tls->leaf->key().privateKeyPem())) {
            return false;
        }
        std::filesystem::permissions(folder / "server.key",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, failed);
        if (failed) {
            return false;
        }
        _tlsDirectives = tlsDirectives(folder, *tls);
    }
    // Run as root, nginx hands the connections to a worker that runs as an unprivileged user, which
    // must be able to reach the served files.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, failed);
    if (failed) {
        return false;
    }
    return startOnFreePort(
        _process, [&](uint16_t port) { return startOn(port); }, _port);
}

bool NginxProcess::startOn(uint16_t port) {
    const std::filesystem::path folder(_folder);
    if (!writeTextFile(folder / "nginx.conf",
                       configuration(folder, _address, port, _tlsDirectives + _directives))) {
        return false;
    }
    // "-e stderr": the messages before the configuration is read go to the output too, not to the
    // system's log file.
    return startUntilReady(_process, "nginx", {"-p", _folder + "/", "-c", "nginx.conf", "-e", "stderr"},
                           kReadyNotice);
}

}  // namespace qdtest
