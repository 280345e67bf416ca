/*
 * Tests CLibraryUtils against real OpenSSL client contexts, comparing the common names left in the
 * store and the captured log lines with what each case expects. Bundles come from the shared test
 * certificate set or from self-signed CAs issued with chosen validity windows. The fixture gets
 * the crypto library manager before attaching the log capture, and clears this thread's OpenSSL
 * error queue on tear-down so one test's errors cannot reach the next. findBlock is checked
 * without a fixture on a plain byte buffer. The start-up tests swap in a stopped manager through
 * the test peer and put the process-wide switch back to 0 afterwards.
 */
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qdrt/crypto/LibraryMgr.h"
#include "qdrt/crypto/testing/LibraryMgrTestPeer.h"
#include "qdrt/log/testing/QDLogCapture.h"
#include "qdrt/memory/QDMemBlock.h"
#include "qdrt/strings/QDString.h"
#include "qdrt/threads/RuntimeInitializersStore.h"
#include "sockets/linksec/testing/LinkSecTesting.h"
#include "tests/support/TestCertificates.h"

namespace linksec::stream::openssl {
namespace {

using kelcrypto::openssl::LibraryMgrTestPeer;
using linksec::testing::blockOf;
using linksec::testing::commonNameOf;
using linksec::testing::newClientContext;
using linksec::testing::SslCtxPtr;
using linksec::testing::storedCertificates;

// The signature that the tracing prints around addTrustedCerts. The captured log opens with ">>> "
// and closes with "<<< " followed by it, so the checks look only at the lines in between.
constexpr char kTrace[] =
    "static QDResult linksec::stream::openssl::CLibraryUtils::addTrustedCerts(const QDMemBlock &, SSL_CTX *)";

// rfind from position 0 can only match at the very start, so this is a prefix test that never
// scans the rest of the text.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Common names in the order the store lists them; the cases compare this with vectors written in
// bundle order.
std::vector<std::string> commonNames(SSL_CTX* context) {
    std::vector<std::string> names;
    for (X509* certificate : storedCertificates(context)) {
        names.push_back(commonNameOf(certificate));
    }
    return names;
}

// A self-signed CA valid from..until seconds from now, made with the test set's leaf key.
std::shared_ptr<const qdtest::TestCertificate> caValid(const std::string& name, long from, long until) {
    qdtest::CertificateSpec spec;
    spec.commonName = name;
    spec.isCa = true;
    spec.purpose = qdtest::CertificateSpec::Purpose::eAny;
    spec.validFromSeconds = from;
    spec.validUntilSeconds = until;
    // from and until are offsets in seconds from now, and negative values lie in the past; -2 *
    // kDay to -kDay gives a certificate whose period ended a day ago.
    return qdtest::TestCertificate::issue(spec, qdtest::TestCertificateSet::instance().leafKey, nullptr);
}

// Seconds in a day, 24 * 3600.
constexpr long kDay = 86400;

class CLibraryUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before the capture starts, so that its start-up lines are not captured.
        (void)kelcrypto::openssl::LibraryMgr::getInstance();
        // A failed attach or a null context aborts the test before its body runs.
        ASSERT_TRUE(log.attach());
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        log.detach();
        // Errors left on this thread's queue would otherwise appear in a later test's appended
        // error lines or ERR_peek_error check.
        ERR_clear_error();
    }

    QDLogCapture log;
    // Each test gets a new client context, so stored certificates never carry over between tests.
    SslCtxPtr context = newClientContext();
};

TEST_F(CLibraryUtilsTest, InstallsEveryCertificateOfABundle) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    const QDMemBlock bundle =
        blockOf(certs.root->pem() + certs.intermediate->pem() + certs.unknownRoot->pem());

    QDResult added = CLibraryUtils::addTrustedCerts(bundle, context.get());
    ASSERT_EQ(added.getCode(), 2000u) << added.getText();
    // The three certificates differ, so all three are stored; the log holds only the trace lines
    // and the summary, with no skip line.
    EXPECT_EQ(commonNames(context.get()).size(), 3u);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  std::string(">>> ") + kTrace,
                                  "## SLS  - Successfully installed 3 trusted certificate(s).",
                                  std::string("<<< ") + kTrace,
                              }));
}

TEST_F(CLibraryUtilsTest, SkipsCertificatesOutsideTheirValidityWithTheirIndex) {
    const std::string good1 = caValid("Good One", -kDay, 30 * kDay)->pem();
    const std::string good2 = caValid("Good Two", -kDay, 30 * kDay)->pem();
    const std::string expired = caValid("Expired", -2 * kDay, -kDay)->pem();
    // Its period begins tomorrow, yet the skip line still reads "expired", as it does for any
    // certificate outside its period.
    const std::string notYetValid = caValid("Not Yet Valid", kDay, 30 * kDay)->pem();
    // The last certificate of a bundle may end without a newline.
    const std::string expiredLast = expired.substr(0, expired.size() - 1);

    struct Case {
        const char* name;
        std::string bundle;
        std::vector<std::string> installed;
        std::vector<std::string> lines;
    };
    // Indexes count blocks from 1 in bundle order, skipped ones included: in the first case the
    // expired block is the second, so index 2, while the summary counts only the two installed.
    const Case cases[] = {
        {"expired in the middle",
         good1 + expired + good2,
         {"Good One", "Good Two"},
         {"## SLS  - Trusted Certificate at index 2 expired.",
          "## SLS  - Successfully installed 2 trusted certificate(s)."}},
        {"expired last, without a newline",
         good1 + good2 + expiredLast,
         {"Good One", "Good Two"},
         {"## SLS  - Trusted Certificate at index 3 expired.",
          "## SLS  - Successfully installed 2 trusted certificate(s)."}},
        {"not yet valid first, text around the blocks",
         notYetValid + "comment\n" + good1 + "\n\n",
         {"Good One"},
         {"## SLS  - Trusted Certificate at index 1 expired.",
          "## SLS  - Successfully installed 1 trusted certificate(s)."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // A new context for each case, because the fixture's context would keep the certificates
        // of earlier cases.
        SslCtxPtr fresh = newClientContext();
        QDResult added = CLibraryUtils::addTrustedCerts(blockOf(c.bundle), fresh.get());
        ASSERT_EQ(added.getCode(), 2000u) << added.getText();
        EXPECT_EQ(commonNames(fresh.get()), c.installed);
        std::vector<std::string> lines = log.messages();
        ASSERT_GE(lines.size(), 2u);
        // Dropping the first and last lines removes the entry and exit trace, leaving the skip
        // lines and the summary in order.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1), c.lines);
    }
}

TEST_F(CLibraryUtilsTest, ABundleWithNothingToInstallIsNotFound) {
    const std::string expired = caValid("Expired", -2 * kDay, -kDay)->pem();
    struct Case {
        const char* name;
        std::string bundle;
    };
    // None of these installs anything: empty or marker-free text has no begin marker, a lone begin
    // has no end marker, and an all-expired bundle skips every block; each answers 2008.
    const Case cases[] = {
        {"empty", ""},
        {"no certificate", "just some text\n"},
        {"every certificate expired", expired + expired},
        {"a begin marker without its end", "-----BEGIN CERTIFICATE-----\nMIIB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDResult added = CLibraryUtils::addTrustedCerts(blockOf(c.bundle), context.get());
        EXPECT_EQ(added.getCode(), 2008u);
        EXPECT_TRUE(startsWith(added.getText(), "## SLS  , clibraryutils.cpp:")) << added.getText();
        EXPECT_TRUE(storedCertificates(context.get()).empty());
    }
}

TEST_F(CLibraryUtilsTest, ABlockThatIsNoCertificateEndsTheCall) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    // The root installs first; the second block's body is not a certificate, so the call stops
    // with 2017 rather than skipping that block the way it skips an expired one.
    const std::string bundle =
        certs.root->pem() +
        "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n";

    QDResult added = CLibraryUtils::addTrustedCerts(blockOf(bundle), context.get());
    EXPECT_EQ(added.getCode(), 2017u);
    const std::string text = added.getText();
    EXPECT_TRUE(startsWith(text, "## SLS  , clibraryutils.cpp:")) << text;
    // The OpenSSL error lines and the inner call's own "Error returned at" line follow the outer
    // text, each on a tab-indented line.
    EXPECT_NE(text.find("\n\tOpenSSL error code "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\tError returned at , clibraryutils.cpp:"), std::string::npos) << text;
    // The queue was read into the result and emptied, so nothing is left for the thread's next
    // OpenSSL call.
    EXPECT_EQ(ERR_peek_error(), 0u);
}

// OpenSSL 3 takes a certificate that is already in the store without complaint, so a repeated root
// costs nothing.
TEST_F(CLibraryUtilsTest, ARepeatedCertificateIsStoredOnce) {
    const std::string root = qdtest::TestCertificateSet::instance().root->pem();
    QDResult added = CLibraryUtils::addTrustedCerts(blockOf(root + root), context.get());
    EXPECT_EQ(added.getCode(), 2000u) << added.getText();
    // Two copies leave one entry, and the call still answers 2000.
    EXPECT_EQ(commonNames(context.get()), std::vector<std::string>{"Test Root CA"});
}

TEST_F(CLibraryUtilsTest, OneCertificateNeedsARangeInsideTheBundleAndAContext) {
    const QDMemBlock bundle = blockOf(qdtest::TestCertificateSet::instance().root->pem());
    const uint32_t size = static_cast<uint32_t>(bundle.getSize());
    struct Case {
        const char* name;
        uint32_t start;
        uint32_t length;
        SSL_CTX* context;
    };
    // "past the end" needs 1 + size bytes, one more than the bundle has; in "wrapping around",
    // UINT32_MAX + 2 wraps to 1 in uint32_t, a sum that fits the bundle, and the call still
    // refuses it.
    const Case cases[] = {
        {"past the end", 1, size, context.get()},
        {"wrapping around", UINT32_MAX, 2, context.get()},
        {"no context", 0, size, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDResult added = CLibraryUtils::addTrustedCert(bundle, c.start, c.length, c.context);
        EXPECT_EQ(added.getCode(), 2021u);
        EXPECT_TRUE(startsWith(added.getText(), "Error returned at , clibraryutils.cpp:")) << added.getText();
    }
    // The whole bundle at offset 0 with a real context installs, so each refusal above came from
    // its arguments alone.
    EXPECT_EQ(CLibraryUtils::addTrustedCert(bundle, 0, size, context.get()).getCode(), 2000u);
}

TEST_F(CLibraryUtilsTest, ValidityIsTheCurrentTimeWithinThePeriod) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    struct Case {
        const char* name;
        X509* certificate;
        bool notValid;
    };
    const Case cases[] = {
        {"valid", certs.leaf->get(), false},
        {"expired", certs.expiredLeaf->get(), true},
        {"not yet valid", certs.notYetValidLeaf->get(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the opposite of the expected answer, so a call that left the flag untouched
        // fails the check.
        bool notValid = !c.notValid;
        EXPECT_EQ(CLibraryUtils::checkValidity(c.certificate, notValid).getCode(), 2000u);
        EXPECT_EQ(notValid, c.notValid);
    }
}

TEST_F(CLibraryUtilsTest, CertificateTextNamesSubjectAndIssuerBeforeThePem) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    QDString text;
    ASSERT_EQ(CLibraryUtils::getCertificateText(certs.leaf->get(), text).getCode(), 2000u);
    // Each name appears in OpenSSL's slash-separated one-line form inside angle brackets and is
    // followed by a newline; the PEM then follows exactly as the test set renders it.
    EXPECT_EQ(std::string(text.c_str()),
              "Subject Name:</O=Test/CN=server.test>\nIssuer Name:</O=Test/CN=Test Intermediate CA>\n" +
                  certs.leaf->pem());

    QDResult none = CLibraryUtils::getCertificateText(nullptr, text);
    EXPECT_EQ(none.getCode(), 2021u);
    EXPECT_TRUE(startsWith(none.getText(), "Error returned at , clibraryutils.cpp:")) << none.getText();
}

TEST_F(CLibraryUtilsTest, MemoryBioTextEndsAtItsFirstZeroByte) {
    // The zero byte lies inside the four bytes handed to the BIO, so reading stops there and "c"
    // never reaches the text.
    const char bytes[] = {'a', 'b', '\0', 'c'};
    BIO* bio = nullptr;
    ASSERT_EQ(
        CLibraryUtils::createMemoryBio(reinterpret_cast<const uint8_t*>(bytes), sizeof(bytes), bio).getCode(),
        2000u);
    QDString text;
    EXPECT_EQ(CLibraryUtils::readMemoryBio(bio, text).getCode(), 2000u);
    EXPECT_EQ(std::string(text.c_str()), "ab");
    // createMemoryBio leaves freeing the BIO to the caller.
    BIO_free(bio);

    // The manager is started here, so a null BIO answers 2020 from the BIO check rather than 2021.
    EXPECT_EQ(CLibraryUtils::readMemoryBio(nullptr, text).getCode(), 2020u);
}

TEST(CLibraryUtilsFindBlock, FindsMarkedBlocks) {
    // 35 bytes with a zero byte at offset 26; passing the length keeps the bytes after it, which a
    // C string would drop. Markers: "<a>" at 0, 12 and 27, "</a>" ending at 10, 22 and 35.
    const std::string text("xx<a>one</a>yy<a>two</a>zz\0<a>z</a>", 35);
    struct Case {
        const char* name;
        uint32_t offset;
        const char* begin;
        const char* end;
        bool lastEnd;
        uint32_t code;
        std::string block;
    };
    // From offset 3 the next "<a>" is at 12, giving "<a>two</a>"; with lastEnd the block runs from
    // 2 to the final "</a>" at 35, 33 bytes across the zero byte; with no begin at offset 12 it
    // runs from 12 to 22.
    const Case cases[] = {
        {"first block", 0, "<a>", "</a>", false, 2000, "<a>one</a>"},
        {"from inside the first block", 3, "<a>", "</a>", false, 2000, "<a>two</a>"},
        {"through the last end marker", 0, "<a>", "</a>", true, 2000,
         std::string("<a>one</a>yy<a>two</a>zz\0<a>z</a>", 33)},
        {"from the offset without a begin marker", 12, nullptr, "</a>", false, 2000, "yy<a>two</a>"},
        {"to the end without an end marker", 20, "<a>", nullptr, false, 2000, "<a>z</a>"},
        {"past a zero byte", 24, "<a>", "</a>", false, 2000, "<a>z</a>"},
        {"no begin marker", 0, "<b>", "</a>", false, 2008, ""},
        {"no end marker", 0, "<a>", "</b>", false, 2008, ""},
        {"offset at the end", 35, "<a>", "</a>", false, 2008, ""},
    };
    const QDMemBlock block = blockOf(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to values that no case expects, so outputs left untouched would not pass by chance.
        uint32_t start = 99;
        uint32_t length = 99;
        QDResult found = CLibraryUtils::findBlock(block, c.offset, c.begin, c.end, c.lastEnd, start, length);
        ASSERT_EQ(found.getCode(), c.code) << found.getText();
        if (c.code == 2000) {
            EXPECT_EQ(text.substr(start, length), c.block);
        } else {
            EXPECT_TRUE(startsWith(found.getText(), "## SLS  , clibraryutils.cpp:")) << found.getText();
        }
    }

    uint32_t start = 0;
    uint32_t length = 0;
    // Offset 36 lies past the 35-byte text and is an argument error (2021), while offset 35,
    // exactly at the end, only finds no marker (2008).
    QDResult beyond = CLibraryUtils::findBlock(block, 36, "<a>", "</a>", false, start, length);
    EXPECT_EQ(beyond.getCode(), 2021u);
    EXPECT_TRUE(startsWith(beyond.getText(), "Error returned at , clibraryutils.cpp:")) << beyond.getText();
}

// Each case leaves the switch at 0 again.
class CLibraryUtilsStart : public ::testing::Test {
protected:
    // The switch is process-wide, so a case that turns it on would otherwise change every later
    // onRuntimeInit call.
    void TearDown() override { CLibraryUtils::setSslLibraryInit(0); }
};

TEST_F(CLibraryUtilsStart, StartsLibsslWhenTheCryptoManagerIsStarted) {
    EXPECT_EQ(CLibraryUtils::initializeLibrary().getCode(), 2000u);
    // A second start also answers 2000.
    EXPECT_EQ(CLibraryUtils::initializeLibrary().getCode(), 2000u);
    CLibraryUtils::setSslLibraryInit(1);
    // With the switch on, onRuntimeInit runs initializeLibrary and hands up its 2000.
    EXPECT_EQ(CLibraryUtils::onRuntimeInit().getCode(), 2000u);
}

// With a stopped crypto manager in place, only a call that consults it fails: the switch at 0 leaves
// OpenSSL alone.
TEST_F(CLibraryUtilsStart, TheRuntimeInitialiserDoesNothingWithTheSwitchOff) {
    LibraryMgrTestPeer::ScopedStoppedManager stopped;
    // The switch is still 0, so the stopped manager is never consulted and the answer is 2000.
    EXPECT_EQ(CLibraryUtils::onRuntimeInit().getCode(), 2000u);

    CLibraryUtils::setSslLibraryInit(1);
    QDResult started = CLibraryUtils::onRuntimeInit();
    EXPECT_EQ(started.getCode(), 2021u);
    const std::string text = started.getText();
    EXPECT_TRUE(startsWith(text, "Error returned at , clibraryutils.cpp:")) << text;
    // The outer 2021 from onRuntimeInit carries initializeLibrary's own 2021 as a second,
    // tab-indented "Error returned at" line.
    EXPECT_NE(text.find("\n\tError returned at , clibraryutils.cpp:"), std::string::npos) << text;
}

TEST_F(CLibraryUtilsStart, EveryOpensslUseNeedsAStartedCryptoManager) {
    const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
    SslCtxPtr context = newClientContext();
    const QDMemBlock bundle = blockOf(certs.root->pem());
    // The context and bundle are made before the stopped manager takes over, so only the calls
    // under test meet it.
    LibraryMgrTestPeer::ScopedStoppedManager stopped;

    QDString text;
    bool notValid = false;
    BIO* bio = nullptr;
    uint8_t byte = 0;
    struct Case {
        const char* name;
        QDResult result;
    };
    // Each result is computed while the array is built, all under the stopped manager.
    // readMemoryBio with null and addTrustedCert with an in-range one-byte range both answer 2021,
    // so the manager check comes before argument checks.
    const Case cases[] = {
        {"initializeLibrary", CLibraryUtils::initializeLibrary()},
        {"addTrustedCerts", CLibraryUtils::addTrustedCerts(bundle, context.get())},
        {"addTrustedCert", CLibraryUtils::addTrustedCert(bundle, 0, 1, context.get())},
        {"getCertificateText", CLibraryUtils::getCertificateText(certs.root->get(), text)},
        {"checkValidity", CLibraryUtils::checkValidity(certs.root->get(), notValid)},
        {"createMemoryBio", CLibraryUtils::createMemoryBio(&byte, 1, bio)},
        {"readMemoryBio", CLibraryUtils::readMemoryBio(nullptr, text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.getCode(), 2021u);
        EXPECT_TRUE(startsWith(c.result.getText(), "Error returned at , clibraryutils.cpp:"))
            << c.result.getText();
    }
    // No BIO was handed out and nothing reached the store.
    EXPECT_EQ(bio, nullptr);
    EXPECT_TRUE(storedCertificates(context.get()).empty());
}

// The initialiser is registered with the runtime at order 1, ahead of every other unit: with a
// stopped crypto manager and the switch on, the runtime's start fails with its result.
TEST_F(CLibraryUtilsStart, RegisteredAsTheFirstRuntimeInitialiser) {
    LibraryMgrTestPeer::ScopedStoppedManager stopped;
    CLibraryUtils::setSslLibraryInit(1);
    qdrt::detail::RuntimeInitializersStore& store = qdrt::detail::RuntimeInitializersStore::getInstance();
    store.initialize();
    // initialize runs the registered initialisers; the result is the 2021 text from this unit's
    // initialiser.
    QDResult result = store.getResult();
    EXPECT_EQ(result.getCode(), 2021u);
    EXPECT_TRUE(startsWith(result.getText(), "Error returned at , clibraryutils.cpp:")) << result.getText();
}

}  // namespace
}  // namespace linksec::stream::openssl
