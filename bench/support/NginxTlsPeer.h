// The TLS peer of the HTTPS benchmarks and how libcurl meets it: nginx (one worker, TLS 1.2 only
// with ECDHE-RSA-AES128-GCM-SHA256, the test leaf and intermediate with RSA-2048 keys) on
// 127.0.0.1 serving the given files, the test root as the system's trust anchor for the engine and
// in a file for libcurl, and the libcurl options that make libcurl offer what the engine offers:
// "server.test" resolved to 127.0.0.1, TLS 1.2 with the same cipher suite and group, the test root
// as its only CA, and with fresh set a new connection for every transfer without a session cache.
// Header-only: only programs linking libcurl and qd_test_support include it. One thread.
#pragma once

#include <curl/curl.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/NginxProcess.h"
#include "tests/support/TestCertificates.h"

namespace qdbench {

constexpr char kTlsHost[] = "server.test";  // the name of the test leaf
constexpr char kTlsCipher[] = "ECDHE-RSA-AES128-GCM-SHA256";
constexpr char kTlsGroup[] = "P-256";  // the only group the engine offers

// A text file's content: size (at least 1) bytes of 'a', the last a line end.
inline std::string textFileOf(uint64_t size) {
    std::string content(size, 'a');
    content.back() = '\n';
    return content;
}

class NginxTlsPeer {
public:
    NginxTlsPeer() = default;
    ~NginxTlsPeer() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    NginxTlsPeer(const NginxTlsPeer&) = delete;
    NginxTlsPeer& operator=(const NginxTlsPeer&) = delete;

    // Trusts the test root as the system's store, writes it for libcurl and starts nginx serving
    // files (name → content, each at "/<name>"); false, after a note on standard error naming
    // program, when any of it fails.
    bool start(const char* program, const std::map<std::string, std::string>& files) {
        const qdtest::TestCertificateSet& certs = qdtest::TestCertificateSet::instance();
        if (!qdtest::useAsSystemTrustStore({certs.root.get()})) {
            std::fprintf(stderr, "%s: cannot set up the system's trust store\n", program);
            return false;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qd-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "%s: no temporary folder\n", program);
            return false;
        }
        folder_ = pattern;
        rootFile_ = folder_ + "/root.pem";
        if (!certs.root->writePem(rootFile_)) {
            std::fprintf(stderr, "%s: cannot write the test root for libcurl\n", program);
            return false;
        }
        if (!server_.start(files,
                           qdtest::NginxTls{certs.leaf.get(), {certs.intermediate.get()}, kTlsCipher})) {
            std::fprintf(stderr, "%s: nginx does not start:\n%s\n", program,
                         server_.process().output().c_str());
            return false;
        }
        return true;
    }

    // Adds a generated file of size bytes at "/<name>" (and chunked at "/chunked/<name>"), written once
    // into nginx's folder at start; before start.
    void addGeneratedFile(const std::string& name, uint64_t size) { server_.addGeneratedFile(name, size); }

    uint16_t port() const { return server_.port(); }
    // "https://server.test:<port><path>".
    std::string url(const char* path) const {
        return "https://" + std::string(kTlsHost) + ":" + std::to_string(port()) + path;
    }
    const std::string& rootFile() const { return rootFile_; }

private:
    qdtest::NginxProcess server_;
    std::string folder_;  // the temporary folder holding root.pem; empty when none
    std::string rootFile_;
};

// The peer's libcurl options on one easy handle; keeps the resolve list the handle points at, so it
// must live as long as the handle is used.
class CurlTlsOptions {
public:
    CurlTlsOptions() = default;
    ~CurlTlsOptions() { curl_slist_free_all(resolve_); }
    CurlTlsOptions(const CurlTlsOptions&) = delete;
    CurlTlsOptions& operator=(const CurlTlsOptions&) = delete;

    // Sets the options for peer on easy, with fresh a new connection for every transfer and no
    // session cache: CURLE_OK, or the first failing option's code.
    CURLcode apply(CURL* easy, const NginxTlsPeer& peer, bool fresh) {
        curl_slist_free_all(resolve_);
        resolve_ = curl_slist_append(
            nullptr, (std::string(kTlsHost) + ":" + std::to_string(peer.port()) + ":127.0.0.1").c_str());
        if (resolve_ == nullptr) {
            return CURLE_OUT_OF_MEMORY;
        }
        CURLcode set = curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_);
        const auto next = [&set](CURLcode result) {
            if (set == CURLE_OK) {
                set = result;
            }
        };
        next(curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                              CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_2));
        next(curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, kTlsCipher));
        next(curl_easy_setopt(easy, CURLOPT_SSL_EC_CURVES, kTlsGroup));
        next(curl_easy_setopt(easy, CURLOPT_CAINFO, peer.rootFile().c_str()));
        next(curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr));
        if (fresh) {
            next(curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L));
            next(curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L));
            next(curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L));
        }
        return set;
    }

private:
    curl_slist* resolve_ = nullptr;  // owned; null until applied
};

}  // namespace qdbench
