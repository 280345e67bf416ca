/*
 * Checks the embedded root texts: that they hold only well-formed PEM certificates in the stated
 * counts, that the list beside the PEM files matches them root by root in fingerprint and expiry,
 * that none expires within two years, that both sets load into an OpenSSL store, and that loadText
 * replaces a block's content.
 */
#include "sockets/linksec/stream/certs/CTrustedCerts.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qdrt/memory/QDMemBlock.h"
#include "sockets/linksec/stream/openssl/CLibraryUtils.h"
#include "sockets/linksec/testing/LinkSecTesting.h"

namespace linksec::stream::certs {
namespace {

using linksec::stream::openssl::CLibraryUtils;
using linksec::testing::commonNameOf;
using linksec::testing::newClientContext;
using linksec::testing::readCertificates;
using linksec::testing::SslCtxPtr;
using linksec::testing::storedCertificates;
using linksec::testing::textOf;
using linksec::testing::X509Ptr;

std::string liveText() {
    QDMemBlock block;
    EXPECT_EQ(CTrustedCerts::loadLive(block).getCode(), 2000u);
    return textOf(block);
}

std::string testText() {
    QDMemBlock block;
    EXPECT_EQ(CTrustedCerts::loadTest(block).getCode(), 2000u);
    return textOf(block);
}

// Upper-case hexadecimal byte pairs joined by ":", as openssl prints fingerprints.
std::string sha256Fingerprint(X509* certificate) {
    // EVP_MAX_MD_SIZE bounds any digest. X509_digest sets size to the real length, 32 for SHA-256,
    // which gives a text of 95 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(X509_digest(certificate, EVP_sha256(), digest, &size), 1);
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // Four bytes hold a ":", two hex digits and the terminating zero. The first byte gets no
        // colon, so the bytes 0x0A and 0xFF give "0A:FF".
        char pair[4];
        std::snprintf(pair, sizeof(pair), i == 0 ? "%02X" : ":%02X", digest[i]);
        text += pair;
    }
    return text;
}

// The notAfter day, "YYYY-MM-DD" in UTC.
std::string expiryDate(X509* certificate) {
    struct tm time = {};
    EXPECT_EQ(ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &time), 1);
    char text[48];
    // tm_year counts years from 1900 and tm_mon counts months from 0, hence the two offsets.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday);
    return text;
}

struct ListedRoot {
    std::string set;
    std::string name;
    std::string fingerprint;
    std::string expiry;
};

// The lines of the list beside the PEM files: "set | certificate | fingerprint | notAfter".
std::vector<ListedRoot> listedRoots() {
    std::ifstream file(LINKSEC_ROOTS_LIST);
    EXPECT_TRUE(file.is_open()) << LINKSEC_ROOTS_LIST;
    std::vector<ListedRoot> roots;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream stream(line);
        // Splits at each "|" and trims only spaces at both ends. "  ab  " gives "ab" (first 2,
        // last 3, a substring of length 2), a field of spaces alone gives "", and a trailing "|"
        // adds no field.
        for (std::string field; std::getline(stream, field, '|');) {
            const size_t first = field.find_first_not_of(' ');
            const size_t last = field.find_last_not_of(' ');
            fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
        }
        // A line with the wrong field count is reported, then padded or cut to four fields so the
        // walk goes on.
        EXPECT_EQ(fields.size(), 4u) << line;
        fields.resize(4);
        roots.push_back({fields[0], fields[1], fields[2], fields[3]});
    }
    return roots;
}

TEST(CTrustedCerts, TextsArePemCertificatesOnly) {
    struct Case {
        const char* name;
        std::string text;
        size_t count;
    };
    const Case cases[] = {{"live", liveText(), 16}, {"test", testText(), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.text.empty());
        // The last certificate's end line must end with a newline too.
        EXPECT_EQ(c.text.back(), '\n');
        std::istringstream lines(c.text);
        size_t begins = 0;
        size_t ends = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line == "-----BEGIN CERTIFICATE-----") {
                ++begins;
            } else if (line == "-----END CERTIFICATE-----") {
                ++ends;
            } else {
                // Every other line must be Base64 of at most 64 characters, so a header line or
                // text with spaces or other characters fails here.
                EXPECT_LE(line.size(), 64u) << line;
                EXPECT_EQ(line.find_first_not_of(
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                          std::string::npos)
                    << line;
            }
        }
        EXPECT_EQ(begins, c.count);
        EXPECT_EQ(ends, c.count);
        // The markers must also parse: OpenSSL must read as many certificates as there are marker
        // pairs.
        EXPECT_EQ(readCertificates(c.text).size(), c.count);
    }
}

TEST(CTrustedCerts, TheListBesideTheDataNamesEveryEmbeddedRoot) {
    const std::vector<X509Ptr> live = readCertificates(liveText());
    const std::vector<X509Ptr> test = readCertificates(testText());
    ASSERT_EQ(live.size(), 16u);
    ASSERT_EQ(test.size(), 3u);

    size_t liveIndex = 0;
    size_t testIndex = 0;
    // Rows are matched to certificates by their position within their set, so the list must keep
    // the embedded order. A row past the end of its set, or a row of any other set, finds no
    // certificate and stops the test.
    for (const ListedRoot& listed : listedRoots()) {
        SCOPED_TRACE(listed.set + " | " + listed.name);
        X509* certificate = nullptr;
        if (listed.set == "live" && liveIndex < live.size()) {
            certificate = live[liveIndex++].get();
        } else if (listed.set == "test" && testIndex < test.size()) {
            certificate = test[testIndex++].get();
        }
        ASSERT_NE(certificate, nullptr) << "a listed root that is not embedded";
        EXPECT_EQ(sha256Fingerprint(certificate), listed.fingerprint);
        EXPECT_EQ(expiryDate(certificate), listed.expiry);
    }
    EXPECT_EQ(liveIndex, live.size());
    // The build makes the last test root; the list describes it in its header.
    EXPECT_EQ(testIndex, test.size() - 1);
    EXPECT_EQ(commonNameOf(test.back().get()), "ovoauthsdk Test Root CA");
}

// Fails two years before an embedded root expires: the time to replace it in roots/.
TEST(CTrustedCerts, NoRootExpiresWithinTwoYears) {
    // 731 days of 86400 seconds each (63,158,400 seconds) covers two years even with a leap day.
    time_t inTwoYears = std::time(nullptr) + 731L * 86400;
    for (const std::string& text : {liveText(), testText()}) {
        for (const X509Ptr& certificate : readCertificates(text)) {
            SCOPED_TRACE(commonNameOf(certificate.get()));
            // X509_cmp_current_time is negative when notBefore is already past, so each root must
            // be valid today.
            EXPECT_LT(X509_cmp_current_time(X509_get0_notBefore(certificate.get())), 0);
            // Positive when notAfter lies after the point two years ahead.
            EXPECT_GT(X509_cmp_time(X509_get0_notAfter(certificate.get()), &inTwoYears), 0)
                << "expires " << expiryDate(certificate.get());
        }
    }
}

TEST(CTrustedCerts, BothSetsLoadIntoAStore) {
    struct Case {
        const char* name;
        std::string text;
        size_t count;
    };
    const Case cases[] = {{"live", liveText(), 16}, {"test", testText(), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client context for each set, so its store holds only that set's certificates.
        SslCtxPtr context = newClientContext();
        QDResult added = CLibraryUtils::addTrustedCerts(linksec::testing::blockOf(c.text), context.get());
        EXPECT_EQ(added.getCode(), 2000u) << added.getText();
        // The store count must equal the set's count, showing that every certificate was added.
        EXPECT_EQ(storedCertificates(context.get()).size(), c.count);
    }
}

TEST(CTrustedCerts, LoadTextReplacesTheBlockWithTheTextAlone) {
    QDMemBlock block = linksec::testing::blockOf("older and longer content");
    ASSERT_EQ(CTrustedCerts::loadText("pem", block).getCode(), 2000u);
    EXPECT_EQ(textOf(block), "pem");
    ASSERT_EQ(CTrustedCerts::loadText("", block).getCode(), 2000u);
    EXPECT_EQ(block.getSize(), 0u);
    EXPECT_EQ(CTrustedCerts::loadText(nullptr, block).getCode(), 2005u);
}

}  // namespace
}  // namespace linksec::stream::certs
