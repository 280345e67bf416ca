// An OpenSSL TLS 1.2 server over two memory BIOs, the peer of the in-memory connection tests: it
// serves a leaf certificate with the chain sent after it, and the test moves the bytes between it
// and the connection under test (handshakeInMemory does so for a whole handshake). Header-only: it
// is for test programs, never for the library. One thread.
#pragma once

#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "tests/support/TestCertificates.h"

namespace linksec::testing {

class MemoryTlsServer {
public:
    // Serves leaf (with its key) and chain, issuer first, weak ones too: judging them is the
    // client's part. isReady tells whether OpenSSL took them.
    MemoryTlsServer(const qdtest::TestCertificate& leaf,
                    const std::vector<const qdtest::TestCertificate*>& chain)
        : _context(SSL_CTX_new(TLS_server_method())) {
        if (_context != nullptr) {
            SSL_CTX_set_security_level(_context.get(), 0);
        }
        if (_context == nullptr || SSL_CTX_set_min_proto_version(_context.get(), TLS1_2_VERSION) != 1 ||
            SSL_CTX_set_max_proto_version(_context.get(), TLS1_2_VERSION) != 1 ||
            SSL_CTX_use_certificate(_context.get(), leaf.get()) != 1 ||
            SSL_CTX_use_PrivateKey(_context.get(), leaf.key().get()) != 1) {
            return;
        }
        for (const qdtest::TestCertificate* certificate : chain) {
            if (SSL_CTX_add1_chain_cert(_context.get(), certificate->get()) != 1) {
                return;
            }
        }
        _ssl.reset(SSL_new(_context.get()));
        BIO* input = BIO_new(BIO_s_mem());
        BIO* output = BIO_new(BIO_s_mem());
        if (_ssl == nullptr || input == nullptr || output == nullptr) {
            BIO_free(input);
            BIO_free(output);
            _ssl.reset();
            return;
        }
        SSL_set_bio(_ssl.get(), input, output);
        SSL_set_accept_state(_ssl.get());
    }

    bool isReady() const { return _ssl != nullptr; }
    SSL* ssl() const { return _ssl.get(); }

    // Hands the client's bytes to the server.
    void receive(const QDMemBlock& bytes) {
        if (bytes.getSize() > 0) {
            (void)BIO_write(SSL_get_rbio(_ssl.get()), bytes.getData(), static_cast<int>(bytes.getSize()));
        }
    }
    // Runs the server's handshake as far as its input allows; SSL_accept's answer.
    int accept() { return SSL_accept(_ssl.get()); }
    // Encrypts text into one record for the client (texts up to 16 KiB).
    bool send(const std::string& text) {
        return SSL_write(_ssl.get(), text.data(), static_cast<int>(text.size())) ==
               static_cast<int>(text.size());
    }
    // Decrypts every complete record received.
    std::string readAll() {
        std::string text;
        char buffer[4096];
        for (int got = SSL_read(_ssl.get(), buffer, sizeof(buffer)); got > 0;
             got = SSL_read(_ssl.get(), buffer, sizeof(buffer))) {
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }
    // Writes the server's close notification; SSL_shutdown's answer.
    int shutdown() { return SSL_shutdown(_ssl.get()); }
    // The server name the client announced; empty for none.
    std::string serverName() const {
        const char* name = SSL_get_servername(_ssl.get(), TLSEXT_NAMETYPE_host_name);
        return name != nullptr ? name : "";
    }
    // Everything the server wrote since the last call.
    QDMemBlock takeOutput() {
        BIO* output = SSL_get_wbio(_ssl.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(output, &data);
        QDMemBlock bytes(data, size > 0 ? static_cast<size_t>(size) : 0);
        (void)BIO_reset(output);
        return bytes;
    }

private:
    SslCtxPtr _context;
    SslPtr _ssl;
};

// The bytes the connection's handshake step writes for received.
inline QDResult handshakeStep(IConnection& client, const QDMemBlock& received, QDMemBlock& toSend) {
    QDMemReader input(received);
    QDMemWriter output(toSend);
    return client.handshake(input, output);
}

// Runs client's handshake against server until the client answers anything but 2013 (or nothing
// moves any more); the client's last answer. The client's last bytes reach the server as well.
inline QDResult handshakeInMemory(IConnection& client, MemoryTlsServer& server) {
    QDMemBlock received;
    for (;;) {
        QDMemBlock toSend;
        QDResult step = handshakeStep(client, received, toSend);
        server.receive(toSend);
        (void)server.accept();
        received = server.takeOutput();
        if (step.getCode() != QDError::eIncomplete || (toSend.getSize() == 0 && received.getSize() == 0)) {
            return step;
        }
    }
}

}  // namespace linksec::testing
