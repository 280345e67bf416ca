// nginx (Debian's nginx-light) as an HTTP/1.1 test peer: one master and one worker serving a few
// static files on 127.0.0.1 (or another loopback address) at a free port, in the clear or over TLS 1.2, with
// keep-alive connections that last as long as the client wants and no access log. Everything it needs
// (configuration, served files, pid file, temporary folders) lives in a temporary folder of its own, removed
// with it; the program runs in the foreground as a child of this process and is stopped when the object goes,
// so no root and no system service are involved. Test code only; one owning thread.
//
//     qdtest::NginxProcess server;
//     ASSERT_TRUE(server.start({{"small.txt", "hello"}})) << server.process().output();
//     GET http://127.0.0.1:<server.port()>/small.txt
//
//     ASSERT_TRUE(server.start(files, qdtest::NginxTls{certs.leaf.get(), {certs.intermediate.get()}}));
//     GET https://server.test:<server.port()>/small.txt, server.test being 127.0.0.1
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdtest {

// How nginx serves over TLS: TLS 1.2 only, with the leaf (and its key) and the chain sent after it,
// issuer first.
struct NginxTls {
    const TestCertificate* leaf = nullptr;      // never null
    std::vector<const TestCertificate*> chain;  // may be empty
    std::string ciphers;                        // OpenSSL's names, ":" between; empty: nginx's default
};

class NginxProcess {
public:
    NginxProcess() = default;
    // Stops the server and removes its folder.
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    // Where the same files are served again with the chunked coding instead of a length (the SSI
    // filter, which drops the length, finds nothing to do in them): "/chunked/<name>".
    static constexpr char kChunkedPrefix[] = "/chunked/";

    // The content of a generated file: size bytes running through the alphabet ('a' + offset % 26).
    static std::string generatedContent(uint64_t size);

    // Listens on address ("127.0.0.1" unless told; "[::1]" for the IPv6 loopback) instead; before start.
    void listenOn(const std::string& address);
    // Adds a stock directive to the server block (its text without the ";"), such as
    // "add_header X-Connection $connection", or a block such as "location = /a { return 302 /b; }";
    // before start.
    void addServerDirective(const std::string& directive);
    // Adds a file of size bytes of generatedContent at "/<name>", written once into the server's
    // folder in pieces at start (a large file never sits whole in memory); before start.
    void addGeneratedFile(const std::string& name, uint64_t size);
    // Serves files (plain file name → content, each at "/<name>") and waits until the server
    // listens. False when it does not (its output then says why) or when it runs already.
    bool start(const std::map<std::string, std::string>& files);
    // The same over TLS.
    bool start(const std::map<std::string, std::string>& files, const NginxTls& tls);
    // The port it listens on; 0 before a successful start.
    uint16_t port() const { return _port; }
    // The server program, to read its output.
    ChildProcess& process() { return _process; }

private:
    // Writes the files and, with TLS, the certificates, then starts on a free port.
    bool start(const std::map<std::string, std::string>& files, const NginxTls* tls);
    // Starts nginx listening on port; false when it does not come up.
    bool startOn(uint16_t port);

    ChildProcess _process;
    std::string _folder;                         // the temporary folder; empty when none
    std::string _tlsDirectives;                  // the server block's TLS settings; empty in the clear
    std::string _address = "127.0.0.1";          // the address it listens on
    std::string _directives;                     // the added directives of the server block, a line each
    std::map<std::string, uint64_t> _generated;  // generated files: name → size in bytes
    uint16_t _port = 0;                          // 0 until started
};

}  // namespace qdtest
