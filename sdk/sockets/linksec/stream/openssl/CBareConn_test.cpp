/*
 * Drives a client connection through its whole life against an in-memory TLS server: the first
 * handshake step, data in both directions, record sizes, how process and processInto split and
 * hold input across calls, what counts as buffered input, the records written while decoding,
 * close and shutdown, failed handshakes, calls made in the wrong state, init's argument checks,
 * and a server-side connection bound by hand. Before each test the fixture builds the manager, the
 * connection for server.test and the server; completeHandshake or connectedTo then finish the
 * handshake, which data calls need first.
 */
#include "sockets/linksec/stream/openssl/CBareConn.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/memory/QDMemReader.h"
#include "qdrt/memory/QDMemWriter.h"
#include "qdrt/strings/QDAsciiString.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"
#include "sockets/linksec/stream/openssl/CBareConnNameCheckers.h"
#include "sockets/linksec/testing/CBareConnMgrTestPeer.h"
#include "sockets/linksec/testing/ConnectionTesting.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "sockets/linksec/testing/MemoryTlsServer.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using linksec::testing::blockOf;
using linksec::testing::firstLine;
using linksec::testing::handshakeInMemory;
using linksec::testing::handshakeStep;
using linksec::testing::MemoryTlsServer;
using linksec::testing::textOf;

// The same shared certificate set as the other linksec tests use.
const qdtest::TestCertificateSet& connCerts() {
    return qdtest::TestCertificateSet::instance();
}

// A prefix test: rfind from position 0 only tries a match at the start.
bool connStartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Encrypts the text through a writer over records and returns only the code, so callers compare
// the bytes that were written.
QDResultCode protectText(IConnection& connection, const std::string& text, QDMemBlock& records) {
    const QDMemBlock plain = blockOf(text);
    QDMemReader input(plain);
    QDMemWriter output(records);
    return connection.protect(input, output);
}

// The records the connection wrote by itself go to sent, when given.
QDResultCode processBytes(IConnection& connection, const QDMemBlock& records, std::string& text,
                          QDMemBlock* sent = nullptr) {
    QDMemBlock plain;
    QDMemBlock own;
    QDMemReader input(records);
    QDMemWriter output(plain);
    // When the caller passes no sent block, the records the connection writes on its own go to own
    // and are dropped.
    QDMemWriter toSend(sent != nullptr ? *sent : own);
    const QDResultCode code = connection.process(input, output, toSend);
    // text is replaced, not appended to, with whatever this call decoded, and it is empty when the
    // call decoded nothing.
    text = textOf(plain);
    return code;
}

// The size of the TLS record at the start of bytes, header included.
size_t firstRecordSize(const QDMemBlock& bytes) {
    // A TLS record header is five bytes, with the body length big-endian in bytes 3 and 4. For
    // example, length bytes 0x40 0x18 give 16408, plus 5 is 16413. Fewer than five bytes give 0.
    return bytes.getSize() < 5 ? 0 : 5 + (size_t{bytes.getData()[3]} << 8 | bytes.getData()[4]);
}

// A connection of a manager trusting the test root, against an in-memory server serving the
// standard leaf for "server.test" with its intermediate.
class CBareConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        linksec::testing::trustTestRootInSystemStore();
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        manager = linksec::testing::clientManager(linksec::testing::pemBundle({connCerts().root.get()}));
        ASSERT_NE(manager, nullptr);
        connection = linksec::testing::connectionFor(*manager, "server.test");
        ASSERT_NE(connection, nullptr);
        ASSERT_TRUE(server.isReady());
        // Attaching last keeps the set-up messages out of the capture, so a test such as
        // TheFirstStepWritesACompleteClientHello sees only its own lines.
        ASSERT_TRUE(log.attach());
    }
    void TearDown() override {
        log.detach();
        ERR_clear_error();
    }

    // The client must report 2000, and the server's accept must then return 1, meaning its side
    // has finished too.
    void completeHandshake() {
        QDResult done = handshakeInMemory(*connection, server);
        ASSERT_EQ(done.getCode(), 2000u) << done.getText();
        ASSERT_EQ(server.accept(), 1);
    }

    // Reaches members that only CBareConn has, such as getCipherName; the cast relies on the
    // fixture's connection being a CBareConn.
    CBareConn& bare() { return static_cast<CBareConn&>(*connection); }

    // A new connection of the manager whose handshake with peer is done; null, with the failure
    // reported, when there is none.
    std::shared_ptr<IConnection> connectedTo(MemoryTlsServer& peer) {
        std::shared_ptr<IConnection> client = linksec::testing::connectionFor(*manager, "server.test");
        // The conditions short-circuit: without a client no handshake is tried, and accept is only
        // asked after the client has reported 2000.
        if (client == nullptr || handshakeInMemory(*client, peer).getCode() != 2000u || peer.accept() != 1) {
            ADD_FAILURE() << "no connection to the in-memory server";
            return nullptr;
        }
        return client;
    }

    std::shared_ptr<IBareConnMgr> manager;
    std::shared_ptr<IConnection> connection;
    // Members are built in declaration order before SetUp runs, so the server already exists when
    // SetUp checks isReady.
    MemoryTlsServer server{*connCerts().leaf, {connCerts().intermediate.get()}};
    QDLogCapture log;
};

// The first step must produce exactly one whole record that carries a client hello, and must log
// only the SNI line.
TEST_F(CBareConnTest, TheFirstStepWritesACompleteClientHello) {
    QDMemBlock hello;
    QDResult step = handshakeStep(*connection, QDMemBlock(), hello);
    EXPECT_EQ(step.getCode(), 2013u);
    EXPECT_TRUE(step.isTextEmpty());
    ASSERT_GE(hello.getSize(), 6u);
    EXPECT_EQ(hello.getData()[0], 0x16);  // a handshake record
    EXPECT_EQ(firstRecordSize(hello), hello.getSize());
    EXPECT_EQ(hello.getData()[5], 0x01);  // holding a client hello
    EXPECT_EQ(log.messages(), std::vector<std::string>{"setting SNI host name to server.test"});

    server.receive(hello);
    // An accept of -1 with WANT_READ means the server parsed the hello and now waits for the
    // client's next flight; it already knows the server name.
    EXPECT_EQ(server.accept(), -1);
    EXPECT_EQ(SSL_get_error(server.ssl(), -1), SSL_ERROR_WANT_READ);
    EXPECT_EQ(server.serverName(), "server.test");
}

TEST_F(CBareConnTest, AfterTheHandshakeDataFlowsBothWays) {
    completeHandshake();
    EXPECT_EQ(linksec::testing::statisticsLines(log), std::vector<std::string>{"EmbCert-OSCert 1 1"});

    bool verified = false;
    EXPECT_EQ(connection->isPeerNameVerified(verified).getCode(), 2000u);
    EXPECT_TRUE(verified);
    uint32_t version = 0;
    EXPECT_EQ(connection->getProtocolVersion(version).getCode(), 2000u);
    EXPECT_EQ(version, 31u);
    EXPECT_EQ(connection->isSessionReused().getCode(), 1000u);
    EXPECT_EQ(connection->getRole(), 2u);
    // Against this server, the handshake settles on the first suite of the manager's list.
    EXPECT_STREQ(bare().getCipherName(), "ECDHE-RSA-AES256-GCM-SHA384");

    QDMemBlock records;
    EXPECT_EQ(protectText(*connection, "hello, server", records), 2000u);
    server.receive(records);
    EXPECT_EQ(server.readAll(), "hello, server");

    ASSERT_TRUE(server.send("hello, client"));
    std::string text;
    EXPECT_EQ(processBytes(*connection, server.takeOutput(), text), 2000u);
    EXPECT_EQ(text, "hello, client");
}

// 40000 bytes are all taken and split into records of at most 16384 data bytes, so the first
// record is a full one.
TEST_F(CBareConnTest, ProtectTakesAllBytesInRecordsOfAtMost16KiB) {
    completeHandshake();
    const std::string large(40000, 'x');
    QDMemBlock records;
    EXPECT_EQ(protectText(*connection, large, records), 2000u);
    EXPECT_EQ(firstRecordSize(records), 16384u + 29u);  // 16 KiB of data, GCM's nonce and tag
    server.receive(records);
    EXPECT_EQ(server.readAll(), large);
}

// Protecting no bytes writes no record and leaves the connection able to protect more.
TEST_F(CBareConnTest, ProtectWithoutBytesWritesNothing) {
    completeHandshake();
    QDMemBlock records;
    EXPECT_EQ(protectText(*connection, "", records), 2000u);
    EXPECT_EQ(records.getSize(), 0u);
    EXPECT_EQ(protectText(*connection, "still open", records), 2000u);
}

// Before the handshake, protectBytes takes nothing and writes nothing; after it, all bytes are
// taken. Then, with a writer that has room for one full record, the 16384 bytes of that record
// count as taken, the call fails with 2020 when the next record does not fit, and from then on the
// connection refuses with 2021 even when given an unlimited writer.
TEST_F(CBareConnTest, ProtectBytesCountsTheCallersBytesThatWentIntoRecords) {
    const std::string large(40000, 'x');
    const auto* bytes = reinterpret_cast<const uint8_t*>(large.data());
    QDMemBlock records;
    QDMemWriter output(records);
    // taken starts above zero so that the refused call is seen to reset it to 0.
    size_t taken = 1;
    EXPECT_EQ(connection->protectBytes(bytes, large.size(), output, taken), 2021u);
    EXPECT_EQ(taken, 0u);
    EXPECT_EQ(records.getSize(), 0u);

    completeHandshake();
    EXPECT_EQ(connection->protectBytes(bytes, large.size(), output, taken), 2000u);
    EXPECT_EQ(taken, large.size());
    server.receive(records);
    EXPECT_EQ(server.readAll(), large);

    // Room for one whole record: its bytes count, and the record that finds no room fails the
    // connection.
    QDMemBlock small;
    QDMemWriter limited(small, 0, 16384 + 29);
    EXPECT_EQ(connection->protectBytes(bytes, large.size(), limited, taken), 2020u);
    EXPECT_EQ(taken, 16384u);
    EXPECT_EQ(connection->protectBytes(bytes, large.size(), output, taken), 2021u);
}

// The half record left after the first call must be kept inside and joined with the tail, and a
// last call with no input must decode nothing.
TEST_F(CBareConnTest, ProcessKeepsAPartialRecordForTheNextCall) {
    completeHandshake();
    ASSERT_TRUE(server.send("first record"));
    ASSERT_TRUE(server.send("second record"));
    const QDMemBlock both = server.takeOutput();
    const size_t firstSize = firstRecordSize(both);
    ASSERT_LT(firstSize, both.getSize());
    // One and a half records, then the rest.
    const size_t cut = firstSize + (both.getSize() - firstSize) / 2;
    const QDMemBlock head(both.getData(), cut);
    const QDMemBlock tail(both.getData() + cut, both.getSize() - cut);

    std::string text;
    EXPECT_EQ(processBytes(*connection, head, text), 2000u);
    EXPECT_EQ(text, "first record");
    EXPECT_EQ(processBytes(*connection, tail, text), 2000u);
    EXPECT_EQ(text, "second record");
    EXPECT_EQ(processBytes(*connection, QDMemBlock(), text), 2000u);
    EXPECT_EQ(text, "");
}

TEST_F(CBareConnTest, ProcessDecodesEveryWholeRecordOfOneInput) {
    completeHandshake();
    // Text of 20000 bytes is more than one record's 16384, so four records reach the client in a
    // single input, and all of their text must come out of one call.
    const std::string large(20000, 'y');  // two records of its own
    for (const std::string& text : {std::string("one"), std::string("two"), large}) {
        ASSERT_TRUE(server.send(text));
    }
    std::string text;
    EXPECT_EQ(processBytes(*connection, server.takeOutput(), text), 2000u);
    EXPECT_EQ(text, "onetwo" + large);
}

TEST_F(CBareConnTest, ProcessDecodesRecordsOneByteAtATime) {
    completeHandshake();
    ASSERT_TRUE(server.send("byte by byte"));
    const QDMemBlock records = server.takeOutput();
    std::string all;
    // Each one-byte input must succeed; the text pieces from all the calls, joined together, must
    // equal what the server sent.
    for (size_t i = 0; i < records.getSize(); ++i) {
        std::string text;
        ASSERT_EQ(processBytes(*connection, QDMemBlock(records.getData() + i, 1), text), 2000u) << i;
        all += text;
    }
    EXPECT_EQ(all, "byte by byte");
}

// Buffered input is whatever the peer sent that process has not handed out: a record cut anywhere
// (its header alone included, which OpenSSL no longer counts as buffered bytes), or plain bytes that
// did not fit the last call. Nothing before the handshake ends or after the close notification.
TEST_F(CBareConnTest, BufferedInputIsARecordCutAnywhereOrDataThatDidNotFit) {
    EXPECT_FALSE(connection->hasBufferedInput()) << "before the handshake";
    completeHandshake();
    EXPECT_FALSE(connection->hasBufferedInput()) << "after the handshake";
    ASSERT_TRUE(server.send("byte by byte"));
    const QDMemBlock records = server.takeOutput();
    for (size_t i = 0; i < records.getSize(); ++i) {
        SCOPED_TRACE("after byte " + std::to_string(i + 1) + " of " + std::to_string(records.getSize()));
        std::string text;
        ASSERT_EQ(processBytes(*connection, QDMemBlock(records.getData() + i, 1), text), 2000u);
        // Buffered input must be reported after every byte except the last one of the record, and
        // that includes the state where only part of the header has arrived.
        EXPECT_EQ(connection->hasBufferedInput(), i + 1 < records.getSize());
    }

    ASSERT_TRUE(server.send("0123456789"));
    // An SSL_shutdown result of 0 means the server has sent its close notification but has not
    // received the client's.
    EXPECT_EQ(server.shutdown(), 0);
    const QDMemBlock last = server.takeOutput();
    QDMemReader input(last);
    char plain[4];
    size_t got = 0;
    QDMemBlock sent;
    QDMemWriter toSend(sent);
    // Ten decoded bytes and a four-byte buffer: the first call hands out 0123 and keeps the rest,
    // the second hands out 4567, and the third hands out 89 and answers 2014 when it meets the
    // close notification.
    ASSERT_EQ(connection->processInto(input, reinterpret_cast<uint8_t*>(plain), sizeof(plain), got, toSend),
              2000u);
    EXPECT_TRUE(connection->hasBufferedInput()) << "decoded bytes that did not fit";
    ASSERT_EQ(connection->processInto(input, reinterpret_cast<uint8_t*>(plain), sizeof(plain), got, toSend),
              2000u);
    ASSERT_EQ(connection->processInto(input, reinterpret_cast<uint8_t*>(plain), sizeof(plain), got, toSend),
              2014u);
    EXPECT_EQ(std::string(plain, got), "89");
    EXPECT_FALSE(connection->hasBufferedInput()) << "closed";
}

// Into a buffer of a fixed size: each call fills it as far as the records go; the decoded bytes that
// do not fit wait inside, and so do the records after theirs, until a call with room to spare meets
// the close notification.
TEST_F(CBareConnTest, ProcessIntoFillsTheBufferAndHoldsTheRest) {
    const struct {
        const char* name;
        size_t room;
        std::vector<std::string> pieces;  // each call's bytes; the last call answers 2014
    } cases[] = {
        {"a record fills the buffer", 3, {"one", "two", "six", ""}},
        {"records cut", 2, {"on", "et", "wo", "si", "x"}},
        {"records joined", 5, {"onetw", "osix"}},
        {"room for all", 64, {"onetwosix"}},
    };
    // Each case needs its own server and connection, because the peer closes the connection at the
    // end of every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTlsServer peer{*connCerts().leaf, {connCerts().intermediate.get()}};
        const std::shared_ptr<IConnection> client = connectedTo(peer);
        ASSERT_NE(client, nullptr);
        for (const char* text : {"one", "two", "six"}) {
            ASSERT_TRUE(peer.send(text));
        }
        EXPECT_EQ(peer.shutdown(), 0);
        const QDMemBlock records = peer.takeOutput();
        QDMemReader input(records);
        for (size_t call = 0; call < c.pieces.size(); ++call) {
            const bool last = call + 1 == c.pieces.size();
            std::string plain(c.room, '\0');
            // got starts at 99 so that every call is seen to set it.
            size_t got = 99;
            QDMemBlock sent;
            QDMemWriter toSend(sent);
            EXPECT_EQ(
                client->processInto(input, reinterpret_cast<uint8_t*>(plain.data()), c.room, got, toSend),
                last ? 2014u : 2000u);
            // Each case's last piece is what comes out of the call that answers 2014: empty when
            // the call before it already took all the data, otherwise the last bytes.
            EXPECT_EQ(plain.substr(0, got), c.pieces[call]);
        }
        // By the end the reader must be empty, so the connection has consumed every byte it was
        // given.
        EXPECT_EQ(input.getRemaining(), 0u);
    }
}

// The records the connection writes by itself while it decodes go to the caller's writer, whole
// and in their place in the stream, so that the server reads them: the refusal of its request for
// a new handshake, before or behind the data in the same bytes, and the fatal alert over a damaged
// record.
TEST_F(CBareConnTest, TheRecordsWrittenWhileDecodingGoToTheCallerForTheServer) {
    const struct {
        const char* name;
        bool requestFirst;  // the request for a new handshake comes before the data
        bool requestAfter;  // ... or behind it
        bool damaged;       // the data's record has its last byte changed
        QDResultCode code;
        const char* text;
        std::vector<std::string> alerts;  // what the server reads from the records sent
    } cases[] = {
        {"a handshake request before the data",
         true,
         false,
         false,
         2000u,
         "data",
         {"warning no renegotiation"}},
        {"a handshake request behind the data",
         false,
         true,
         false,
         2000u,
         "data",
         {"warning no renegotiation"}},
        {"a damaged record", false, false, true, 2020u, "", {"fatal bad record mac"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTlsServer peer{*connCerts().leaf, {connCerts().intermediate.get()}};
        const std::shared_ptr<IConnection> client = connectedTo(peer);
        ASSERT_NE(client, nullptr);
        std::vector<std::string> alerts;
        // The static callback reaches the vector through the SSL object's app data; a lambda
        // without captures converts to the plain function pointer that OpenSSL expects.
        SSL_set_app_data(peer.ssl(), &alerts);
        SSL_set_info_callback(peer.ssl(), [](const SSL* ssl, int where, int alert) {
            // Only alerts the server reads are recorded, never those it sends.
            if ((where & SSL_CB_READ_ALERT) == SSL_CB_READ_ALERT) {
                static_cast<std::vector<std::string>*>(SSL_get_app_data(ssl))
                    ->push_back(std::string(SSL_alert_type_string_long(alert)) + " " +
                                SSL_alert_desc_string_long(alert));
            }
        });
        // On a TLS 1.2 server, SSL_renegotiate with SSL_do_handshake sends a hello request; the
        // client, which the manager sets up with no renegotiation, must answer with a warning
        // alert.
        const auto requestHandshake = [&] {
            ASSERT_EQ(SSL_renegotiate(peer.ssl()), 1);
            ASSERT_EQ(SSL_do_handshake(peer.ssl()), 1);
        };
        if (c.requestFirst) {
            requestHandshake();
        }
        ASSERT_TRUE(peer.send("data"));
        if (c.requestAfter) {
            requestHandshake();
        }
        QDMemBlock records = peer.takeOutput();
        if (c.damaged) {
            // Flipping one bit of the last byte, which lies in the record's authentication tag,
            // makes the whole record fail its integrity check.
            records.getData()[records.getSize() - 1] ^= 0x01;
        }

        std::string text;
        QDMemBlock sent;
        EXPECT_EQ(processBytes(*client, records, text, &sent), c.code);
        EXPECT_EQ(text, c.text);
        peer.receive(sent);
        // The records the client sent carry alerts only and no application data.
        EXPECT_EQ(peer.readAll(), "");
        EXPECT_EQ(alerts, c.alerts);
        // The damaged record leaves errors on OpenSSL's queue; clearing it for each case keeps
        // them out of the next case's results.
        ERR_clear_error();
    }
}

// The close notification arrives behind the last data, which is still handed out along with 2014;
// after that every data and query call answers 2021, and shutdown succeeds while writing nothing.
TEST_F(CBareConnTest, ThePeersCloseNotificationEndsTheConnection) {
    completeHandshake();
    ASSERT_TRUE(server.send("last words"));
    EXPECT_EQ(server.shutdown(), 0);
    std::string text;
    EXPECT_EQ(processBytes(*connection, server.takeOutput(), text), 2014u);
    EXPECT_EQ(text, "last words");

    EXPECT_EQ(processBytes(*connection, QDMemBlock(), text), 2021u);
    QDMemBlock records;
    EXPECT_EQ(protectText(*connection, "too late", records), 2021u);
    EXPECT_EQ(records.getSize(), 0u);
    bool verified = true;
    EXPECT_EQ(connection->isPeerNameVerified(verified).getCode(), 2021u);
    // Closed already: shutdown writes nothing.
    QDMemBlock notification;
    QDMemWriter output(notification);
    EXPECT_EQ(connection->shutdown(output).getCode(), 2000u);
    EXPECT_EQ(notification.getSize(), 0u);
}

TEST_F(CBareConnTest, ShutdownSendsTheCloseNotification) {
    completeHandshake();
    QDMemBlock notification;
    QDMemWriter output(notification);
    EXPECT_EQ(connection->shutdown(output).getCode(), 2000u);
    // Shutdown must write exactly one alert record, which the server reads as a clean close:
    // SSL_read returns 0 and the error is ZERO_RETURN.
    EXPECT_EQ(firstRecordSize(notification), notification.getSize());
    EXPECT_EQ(notification.getData()[0], 0x15);  // an alert

    server.receive(notification);
    char byte = 0;
    EXPECT_EQ(SSL_read(server.ssl(), &byte, 1), 0);
    EXPECT_EQ(SSL_get_error(server.ssl(), 0), SSL_ERROR_ZERO_RETURN);

    QDMemBlock records;
    EXPECT_EQ(protectText(*connection, "after shutdown", records), 2021u);
    QDMemBlock again;
    QDMemWriter againOutput(again);
    // A second shutdown still succeeds and writes nothing.
    EXPECT_EQ(connection->shutdown(againOutput).getCode(), 2000u);
    EXPECT_EQ(again.getSize(), 0u);
}

TEST_F(CBareConnTest, AServerThatClosesAfterTheClientHelloEndsTheHandshake) {
    QDMemBlock hello;
    ASSERT_EQ(handshakeStep(*connection, QDMemBlock(), hello).getCode(), 2013u);
    // A close notification in place of the server's hello.
    const uint8_t closeNotify[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x01, 0x00};
    QDMemBlock nothing;
    QDResult step = handshakeStep(*connection, QDMemBlock(closeNotify, sizeof(closeNotify)), nothing);
    // The handshake ends with 2014, the same code that data calls give on a close notification,
    // and its text begins with the connection's source file; a later step is refused, and shutdown
    // still succeeds.
    EXPECT_EQ(step.getCode(), 2014u);
    EXPECT_TRUE(connStartsWith(step.getText(), "## SLS  , cbareconn.cpp:")) << step.getText();

    EXPECT_EQ(handshakeStep(*connection, QDMemBlock(), nothing).getCode(), 2021u);
    QDMemWriter output(nothing);
    EXPECT_EQ(connection->shutdown(output).getCode(), 2000u);
}

TEST_F(CBareConnTest, AServerThatRefusesTheHelloFailsTheHandshake) {
    QDMemBlock hello;
    ASSERT_EQ(handshakeStep(*connection, QDMemBlock(), hello).getCode(), 2013u);
    const uint8_t handshakeFailure[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
    QDMemBlock nothing;
    QDResult step =
        handshakeStep(*connection, QDMemBlock(handshakeFailure, sizeof(handshakeFailure)), nothing);
    // A fatal alert in place of the server's hello gives 2001, with OpenSSL's description of the
    // alert in the text, and leaves OpenSSL's error queue empty.
    EXPECT_EQ(step.getCode(), 2001u);
    EXPECT_NE(std::string(step.getText()).find("sslv3 alert handshake failure"), std::string::npos)
        << step.getText();
    EXPECT_EQ(ERR_peek_error(), 0u);

    EXPECT_EQ(handshakeStep(*connection, QDMemBlock(), nothing).getCode(), 2021u);
    QDMemWriter output(nothing);
    // Unlike the closed case above, shutdown after a failed handshake answers 2035.
    EXPECT_EQ(connection->shutdown(output).getCode(), 2035u);
}

TEST_F(CBareConnTest, AWriterThatRefusesBytesFailsTheHandshakeAtOnce) {
    // Room for 10 bytes only: the client hello cannot go out, and waiting for the peer would
    // only stall.
    QDMemBlock small;
    QDMemWriter limited(small, 0, 10);
    QDMemBlock empty;
    QDMemReader input(empty);
    QDResult step = connection->handshake(input, limited);
    // The failure comes from this single call, so the connection does not wait for a reply that
    // could never arrive.
    EXPECT_EQ(step.getCode(), 2001u);
    EXPECT_TRUE(connStartsWith(step.getText(), "## SLS  , cbareconn.cpp:")) << step.getText();
    EXPECT_EQ(handshakeStep(*connection, QDMemBlock(), small).getCode(), 2021u);
}

// Before the handshake every data and query call answers 2021 and getCipherName returns null,
// while getRole already answers; once the handshake is done, a further handshake step is refused
// as well.
TEST_F(CBareConnTest, DataOperationsWaitForTheHandshake) {
    QDMemBlock records;
    std::string text;
    EXPECT_EQ(protectText(*connection, "early", records), 2021u);
    EXPECT_EQ(processBytes(*connection, blockOf("early"), text), 2021u);
    bool verified = true;
    uint32_t version = 0;
    EXPECT_EQ(connection->isPeerNameVerified(verified).getCode(), 2021u);
    EXPECT_EQ(connection->isSessionReused().getCode(), 2021u);
    EXPECT_EQ(connection->getProtocolVersion(version).getCode(), 2021u);
    EXPECT_EQ(bare().getCipherName(), nullptr);
    EXPECT_EQ(connection->getRole(), 2u);

    completeHandshake();
    QDMemBlock nothing;
    EXPECT_EQ(handshakeStep(*connection, QDMemBlock(), nothing).getCode(), 2021u);
}

TEST_F(CBareConnTest, BindingChecksItsArguments) {
    const std::shared_ptr<CBareConnMgr> owner = std::static_pointer_cast<CBareConnMgr>(manager);
    SSL_CTX* context = CBareConnMgrTestPeer::context(manager);
    const auto checker = std::make_shared<CBareConn::HostNameChecker>(QDAsciiString("server.test"));
    linksec::testing::SslPtr ssl(SSL_new(context));
    ASSERT_NE(ssl, nullptr);

    struct Case {
        const char* what;
        std::shared_ptr<CBareConnMgr> mgr;
        std::shared_ptr<CBareConn::ICertNameChecker> checker;
        SSL* ssl;
        const char* check;
    };
    // Each case leaves out one of the SSL object, the manager and the name rule, and the error
    // text must quote the name of the check that failed.
    for (const Case& c : {Case{"no SSL object", owner, checker, nullptr, "connContext"},
                          Case{"no manager", nullptr, checker, ssl.get(), "mgr"},
                          Case{"no name rule", owner, nullptr, ssl.get(), "checker"}}) {
        SCOPED_TRACE(c.what);
        // A default-constructed connection that is not bound yet, so only the argument checks can
        // make init fail.
        CBareConn fresh;
        QDResult bound = fresh.init(c.mgr, QDMemBlock(), 2, c.checker, c.ssl);
        EXPECT_EQ(bound.getCode(), 2005u);
        EXPECT_TRUE(
            connStartsWith(bound.getText(), std::string("Parameter check \"") + c.check + "\" failed at"))
            << bound.getText();
    }

    // Bound already: the second SSL object stays the caller's.
    QDResult again = bare().init(owner, QDMemBlock(), 2, checker, ssl.get());
    // init runs once per connection; a bound connection refuses a second call with 2035 and the
    // state check's text.
    EXPECT_EQ(again.getCode(), 2035u);
    EXPECT_TRUE(connStartsWith(again.getText(), "Parameter check \"_connState == eNotInit\" failed at"))
        << again.getText();
}

// Binds a server-side connection by hand, with role 1, over an SSL object from the in-memory
// server's context, and trades handshake bytes with the fixture's client until both sides report
// 2000.
TEST_F(CBareConnTest, AServerSideConnectionAcceptsAClientWithoutCertificate) {
    // The accepting side over the in-memory server's context, bound directly.
    SSL* accepting = SSL_new(SSL_get_SSL_CTX(server.ssl()));
    ASSERT_NE(accepting, nullptr);
    const auto acceptor = std::make_shared<CBareConn>();
    ASSERT_EQ(acceptor
                  ->init(std::static_pointer_cast<CBareConnMgr>(manager), blockOf("server id"), 1,
                         std::make_shared<CBareConn::DefaultNameChecker>(QDAsciiString(".test")), accepting)
                  .getCode(),
              2000u);
    EXPECT_EQ(acceptor->getRole(), 1u);

    QDMemBlock toServer;
    QDMemBlock toClient;
    QDResult client = handshakeStep(*connection, QDMemBlock(), toServer);
    // Starting at incomplete keeps the loop condition well defined before the first server step
    // has run.
    QDResult accepted = QDError::eIncomplete;
    while (client.getCode() == 2013u || accepted.getCode() == 2013u) {
        QDMemBlock serverOut;
        accepted = handshakeStep(*acceptor, toServer, serverOut);
        toServer = QDMemBlock();
        client = handshakeStep(*connection, serverOut, toServer);
        // When neither side wrote anything, the loop stops instead of spinning, and the assertions
        // below report where each side stood.
        if (serverOut.getSize() == 0 && toServer.getSize() == 0) {
            break;
        }
    }
    ASSERT_EQ(client.getCode(), 2000u) << client.getText();
    ASSERT_EQ(accepted.getCode(), 2000u) << accepted.getText();
    bool verified = true;
    EXPECT_EQ(acceptor->isPeerNameVerified(verified).getCode(), 2000u);
    // The client sent no certificate, so the server side reports its peer's name as not verified
    // even though the call itself succeeds.
    EXPECT_FALSE(verified);

    QDMemBlock records;
    EXPECT_EQ(protectText(*connection, "to the acceptor", records), 2000u);
    std::string text;
    // Data the client protects must come out of the server-side connection's process unchanged.
    EXPECT_EQ(processBytes(*acceptor, records, text), 2000u);
    EXPECT_EQ(text, "to the acceptor");
}

}  // namespace
}  // namespace linksec::stream::openssl
