/*
 * Tests the LinkSecBIO through a client SSL object whose one BIO reads from and writes to a
 * CIOCallback that each test feeds with a QDMemReader and a QDMemWriter. The fixture tests call
 * BIO_read, BIO_write, BIO_puts and BIO_ctrl directly and check the retry flags that bioAnswer
 * sets. The free-standing tests run SSL_connect and a full handshake, so the BIO's answers show up
 * as OpenSSL's own SSL_get_error results. In the handshake test, each client step hands what the
 * client wrote to a server over memory BIOs, and the server's output waits in a string until the
 * client's next step reads it.
 */
#include "sockets/linksec/stream/openssl/LinkSecBio.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <memory>
#include <string>

#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "sockets/linksec/stream/openssl/CIOCallback.h"
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::blockOf;
using linksec::testing::newClientContext;
using linksec::testing::SslCtxPtr;
using linksec::testing::SslPtr;
using linksec::testing::textOf;

// A client SSL object whose read and write BIO is a LinkSecBIO over callback.
class LinkSecBioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(context, nullptr);
        ASSERT_NE(ssl, nullptr);
        // linkSecBioAttach installs the same BIO for reading and writing, so the read BIO taken
        // below is the one every test uses.
        ASSERT_EQ(linkSecBioAttach(ssl.get(), &callback), 1);
        bio = SSL_get_rbio(ssl.get());
        ASSERT_NE(bio, nullptr);
    }

    // Members are set up in the order they are declared, so context exists before SSL_new uses it.
    SslCtxPtr context = newClientContext();
    SslPtr ssl{SSL_new(context.get())};
    CIOCallback callback;
    BIO* bio = nullptr;  // owned by ssl
};

TEST_F(LinkSecBioTest, OneBioServesBothDirections) {
    EXPECT_EQ(SSL_get_wbio(ssl.get()), bio);
    EXPECT_EQ(BIO_method_name(bio), std::string("LinkSecBIO"));
    const int type = BIO_method_type(bio);
    EXPECT_EQ(type & BIO_TYPE_SOURCE_SINK, BIO_TYPE_SOURCE_SINK);
    // The low byte is the index from BIO_get_new_index, which is at least BIO_TYPE_START for
    // methods made at run time.
    EXPECT_GE(type & 0xFF, BIO_TYPE_START);
    // BIO_s_linksec makes the method once and returns the same pointer on every call.
    EXPECT_EQ(BIO_s_linksec(), BIO_s_linksec());
}

TEST_F(LinkSecBioTest, ReadsTheInputThenAsksForMore) {
    const QDMemBlock received = blockOf("abc");
    QDMemReader input(received);
    callback.setInput(&input);

    char buffer[8] = {};
    // Reads at most the 2 bytes asked for out of the 3 available, leaving "c" for the next read.
    EXPECT_EQ(BIO_read(bio, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_TRUE(callback.hasProgress());
    // Asking for 8 bytes with one left returns that single byte, not a retry.
    EXPECT_EQ(BIO_read(bio, buffer, 8), 1);
    EXPECT_EQ(buffer[0], 'c');

    callback.clearProgress();
    // The input is used up, so no bytes move and the code is no failure: bioAnswer sets the read
    // and retry flags and answers -1.
    EXPECT_EQ(BIO_read(bio, buffer, 8), -1);
    EXPECT_TRUE(BIO_should_retry(bio));
    EXPECT_TRUE(BIO_should_read(bio));
    EXPECT_FALSE(callback.hasProgress());

    // A later read that moves bytes clears the retry flags.
    const QDMemBlock more = blockOf("d");
    QDMemReader moreInput(more);
    callback.setInput(&moreInput);
    // linkSecBioRead clears the retry flags before each read, so a read that moves bytes leaves
    // none set.
    EXPECT_EQ(BIO_read(bio, buffer, 8), 1);
    EXPECT_FALSE(BIO_should_retry(bio));
}

TEST_F(LinkSecBioTest, AReadWithoutInputIsAHardError) {
    char buffer[8] = {};
    // With no input bound, -1 comes without retry flags, so the callback reported a failure, which
    // OpenSSL treats as a hard I/O error.
    EXPECT_EQ(BIO_read(bio, buffer, 8), -1);
    EXPECT_FALSE(BIO_should_retry(bio));
}

TEST_F(LinkSecBioTest, WritesAndPutsAppendToTheOutput) {
    QDMemBlock sent;
    QDMemWriter output(sent);
    callback.setOutput(&output);

    // BIO_puts goes through linkSecBioWrite with strlen of the text, so both calls append to the
    // same output.
    EXPECT_EQ(BIO_write(bio, "rec", 3), 3);
    EXPECT_EQ(BIO_puts(bio, "ord"), 3);
    EXPECT_EQ(textOf(sent), "record");
    EXPECT_TRUE(callback.hasProgress());
    EXPECT_FALSE(BIO_should_retry(bio));
}

TEST_F(LinkSecBioTest, AWriteWithoutOutputIsAHardError) {
    EXPECT_EQ(BIO_write(bio, "x", 1), -1);
    EXPECT_FALSE(BIO_should_retry(bio));
}

TEST_F(LinkSecBioTest, ControlCommands) {
    struct Case {
        const char* name;
        int command;
        long expected;
    };
    const Case cases[] = {
        {"flush", BIO_CTRL_FLUSH, 1},
        {"reset", BIO_CTRL_RESET, 1},
        // OpenSSL 3 asks for end of file after a failed read; "yes" would turn the failure into an
        // unexpected end of the stream.
        {"eof", BIO_CTRL_EOF, 0},
        {"pending", BIO_CTRL_PENDING, 0},
        {"write pending", BIO_CTRL_WPENDING, 0},
        {"info", BIO_CTRL_INFO, 0},
        {"kernel TLS send", BIO_CTRL_GET_KTLS_SEND, 0},
        {"kernel TLS receive", BIO_CTRL_GET_KTLS_RECV, 0},
        {"unknown", 9999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zero number and a null pointer do no harm here, because none of these commands is
        // kLinkSecBioBindCallback.
        EXPECT_EQ(BIO_ctrl(bio, c.command, 0, nullptr), c.expected);
    }
}

TEST_F(LinkSecBioTest, KeepsTheCloseFlag) {
    // Bound with the close flag off; the flag means nothing to the callback, which the BIO never frees.
    EXPECT_EQ(BIO_get_close(bio), 0);
    // Reaches the BIO_CTRL_SET_CLOSE case of linkSecBioCtrl, which stores the flag and answers 1.
    EXPECT_EQ(BIO_set_close(bio, BIO_CLOSE), 1);
    EXPECT_EQ(BIO_get_close(bio), BIO_CLOSE);
}

// What SSL_get_error says after a handshake step that wrote the ClientHello and then tried to read.
TEST(LinkSecBio, AHandshakeWaitsForInputAndFailsWithoutIt) {
    struct Case {
        const char* name;
        bool bindInput;
        int expected;
    };
    // An empty reader leaves the client waiting for input. Without a reader, the read fails
    // without retry flags, which OpenSSL reports as SSL_ERROR_SYSCALL.
    const Case cases[] = {
        {"input used up", true, SSL_ERROR_WANT_READ},
        {"no input bound", false, SSL_ERROR_SYSCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SslCtxPtr context = newClientContext();
        SslPtr ssl(SSL_new(context.get()));
        CIOCallback callback;
        ASSERT_EQ(linkSecBioAttach(ssl.get(), &callback), 1);
        const QDMemBlock nothing;
        QDMemReader input(nothing);
        QDMemBlock sent;
        QDMemWriter output(sent);
        if (c.bindInput) {
            callback.setInput(&input);
        }
        // Output is bound in both cases, so the ClientHello write succeeds and only the read
        // decides the outcome.
        callback.setOutput(&output);

        const int answer = SSL_connect(ssl.get());
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(SSL_get_error(ssl.get(), answer), c.expected);
        EXPECT_GT(sent.getSize(), 0u);  // the ClientHello
        // SSL_get_error looks at the error queue, so the next case must start with the queue
        // empty.
        ERR_clear_error();
    }
}

// A full handshake and one exchange each way between a client over the LinkSecBIO and an OpenSSL
// server over memory BIOs, the client trusting the test root through addTrustedCerts.
TEST(LinkSecBio, CarriesAVerifiedHandshakeAndData) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    ASSERT_EQ(CLibraryUtils::initializeLibrary().getCode(), 2000u);

    SslCtxPtr clientContext = newClientContext();
    ASSERT_EQ(CLibraryUtils::addTrustedCerts(blockOf(certs.root->pem()), clientContext.get()).getCode(),
              2000u);
    // With SSL_VERIFY_PEER and no callback, the client's handshake fails unless the server's chain
    // reaches the trusted root.
    SSL_CTX_set_verify(clientContext.get(), SSL_VERIFY_PEER, nullptr);
    SslPtr client(SSL_new(clientContext.get()));
    // Verification then also requires the certificate to name server.test.
    ASSERT_EQ(SSL_set1_host(client.get(), "server.test"), 1);
    CIOCallback callback;
    ASSERT_EQ(linkSecBioAttach(client.get(), &callback), 1);
    // SSL_do_handshake, used below instead of SSL_connect, needs the role set beforehand.
    SSL_set_connect_state(client.get());

    SslCtxPtr serverContext(SSL_CTX_new(TLS_server_method()));
    ASSERT_EQ(SSL_CTX_use_certificate(serverContext.get(), certs.leaf->get()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey(serverContext.get(), certs.leafKey->get()), 1);
    // The server sends the intermediate after the leaf, so the client can build the path to the
    // root it trusts.
    ASSERT_EQ(SSL_CTX_add1_chain_cert(serverContext.get(), certs.intermediate->get()), 1);
    SslPtr server(SSL_new(serverContext.get()));
    BIO* serverIn = BIO_new(BIO_s_mem());
    BIO* serverOut = BIO_new(BIO_s_mem());
    // The server owns both memory BIOs from here on; the test writes into serverIn and drains
    // serverOut.
    SSL_set_bio(server.get(), serverIn, serverOut);
    SSL_set_accept_state(server.get());

    std::string toClient;  // server output the client has not read yet
    // One client step over what the server sent; what the client wrote goes to the server.
    auto clientStep = [&](auto&& operation) {
        const QDMemBlock received = blockOf(toClient);
        // The reader and writer live only for this step, and callback.clear() runs before they go
        // out of scope.
        QDMemReader input(received);
        QDMemBlock sent;
        QDMemWriter output(sent);
        callback.setInput(&input);
        callback.setOutput(&output);
        const int answer = operation();
        // Drops only what the client read. For example, with 100 bytes queued and 30 left in the
        // reader, the first 70 are erased and the 30 wait for the next step.
        toClient.erase(0, toClient.size() - input.getRemaining());
        callback.clear();
        BIO_write(serverIn, sent.getData(), static_cast<int>(sent.getSize()));
        return answer;
    };
    auto takeServerOutput = [&] {
        char* data = nullptr;
        const long size = BIO_get_mem_data(serverOut, &data);
        // The BIO_reset that follows empties serverOut, so the same bytes are not queued twice.
        toClient.append(data, static_cast<size_t>(size));
        (void)BIO_reset(serverOut);
    };

    // Ten rounds bound the loop if the handshake stalls; the asserts after it catch that case.
    for (int round = 0;
         round < 10 && !(SSL_is_init_finished(client.get()) && SSL_is_init_finished(server.get())); ++round) {
        const int answer = clientStep([&] { return SSL_do_handshake(client.get()); });
        if (answer != 1) {
            // A client step that does not finish must be waiting for server bytes; any other error
            // fails the test.
            ASSERT_EQ(SSL_get_error(client.get(), answer), SSL_ERROR_WANT_READ);
        }
        (void)SSL_do_handshake(server.get());
        takeServerOutput();
    }
    ASSERT_TRUE(SSL_is_init_finished(client.get()));
    ASSERT_TRUE(SSL_is_init_finished(server.get()));
    // The chain must have verified against the trusted root and matched the host name.
    EXPECT_EQ(SSL_get_verify_result(client.get()), X509_V_OK);

    // SSL_write encrypts through the LinkSecBIO, and the step forwards the record to serverIn.
    ASSERT_EQ(clientStep([&] { return SSL_write(client.get(), "ping", 4); }), 4);
    char buffer[16] = {};
    // The server decrypts straight from its memory BIO; no step is needed on this side.
    ASSERT_EQ(SSL_read(server.get(), buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");

    ASSERT_EQ(SSL_write(server.get(), "pong", 4), 4);
    // Moves the encrypted "pong", and any server output still held, into toClient.
    takeServerOutput();
    int got = 0;
    // TLS 1.3 session tickets may come first: read until the data arrives or nothing is left.
    for (int round = 0; round < 4 && got <= 0 && !toClient.empty(); ++round) {
        // Each read takes up queued records; a read that handles only a ticket returns no data,
        // and the loop goes on while bytes remain.
        got = clientStep([&] { return SSL_read(client.get(), buffer, sizeof(buffer)); });
    }
    ASSERT_EQ(got, 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
}

}  // namespace
}  // namespace linksec::stream::openssl
