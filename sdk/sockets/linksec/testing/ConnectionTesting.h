// Test helpers for the TLS context manager and its connections: the test root as the system's trust
// anchor, a client manager over a PEM bundle, and the log records a handshake writes. Header-only:
// it is for test programs, never for the library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qdrt/core/QDResult.h"
#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "sockets/linksec/IConnection.h"
#include "sockets/linksec/stream/IBareConnMgr.h"
#include "sockets/linksec/stream/openssl/CBareConnMgr.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "tests/support/TestCertificates.h"

namespace linksec::testing {

// Makes the standard test root (TestCertificateSet::root) the operating system's only trust anchor
// for this process. Every test that lets a handshake ask the system calls it first: the system's
// store is built once, at the first question.
inline void trustTestRootInSystemStore() {
    static const bool done =
        qdtest::useAsSystemTrustStore({qdtest::TestCertificateSet::instance().root.get()});
    ASSERT_TRUE(done);
}

// The PEM texts of the certificates, one after the other.
inline QDMemBlock pemBundle(const std::vector<const qdtest::TestCertificate*>& certificates) {
    std::string text;
    for (const qdtest::TestCertificate* certificate : certificates) {
        text += certificate->pem();
    }
    return blockOf(text);
}

// A client manager trusting the roots of bundle; fails the test when it cannot be made.
inline std::shared_ptr<stream::IBareConnMgr> clientManager(const QDMemBlock& bundle) {
    std::shared_ptr<stream::IBareConnMgr> manager;
    QDResult made = stream::openssl::CBareConnMgr::create(2, QDMemBlock(), bundle, false, true, manager);
    EXPECT_EQ(made.getCode(), 2000u) << made.getText();
    return manager;
}

// A connection of manager for host; fails the test when it cannot be made.
inline std::shared_ptr<IConnection> connectionFor(stream::IBareConnMgr& manager, const char* host) {
    std::shared_ptr<IConnection> connection;
    QDResult made = manager.createConnection(QDMemBlock(), QDString(host), connection);
    EXPECT_EQ(made.getCode(), 2000u) << made.getText();
    return connection;
}

// The messages of the statistics records ("EmbCert-OSCert <embedded> <os>").
inline std::vector<std::string> statisticsLines(const QDLogCapture& log) {
    std::vector<std::string> lines;
    for (const QDLogCapture::Record& record : log.records()) {
        if (record.level == QDLogLevel::eStatistics) {
            lines.push_back(record.message);
        }
    }
    return lines;
}

// How many records carry exactly this message.
inline size_t countMessages(const QDLogCapture& log, const std::string& message) {
    size_t count = 0;
    for (const std::string& logged : log.messages()) {
        count += logged == message ? 1 : 0;
    }
    return count;
}

// The first line of a result's text.
inline std::string firstLine(const QDResult& result) {
    const std::string text = result.getText();
    return text.substr(0, text.find("\n\t"));
}

}  // namespace linksec::testing
